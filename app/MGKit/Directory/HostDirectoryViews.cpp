// The preferences the hosts share (lane order, archive-after time: the newest copy wins and is
// handed to every connected host with an older one), the saved sidebar views on the first host,
// and the sidebar's row actions.
#include <map>
#include <limits>

#include <QDateTime>
#include <QPointer>
#include <QUuid>

#include "MGKit/Directory/HostDirectory.hpp"

namespace mgkit {

UserPreferences HostDirectory::userPreferences() const {
    std::vector<UserPreferences> all;
    for (auto* h : hosts_) all.push_back(h->preferences());
    return newest(all);
}

std::int64_t HostDirectory::nextPreferencesTime() const {
    const auto now = wallClock ? wallClock() : QDateTime::currentMSecsSinceEpoch();
    const auto latest = userPreferences().updatedAt;
    // At the very end of time the edit keeps the largest stamp.
    if (latest == std::numeric_limits<std::int64_t>::max()) return latest;
    return std::max<std::int64_t>(now, latest + 1);
}

void HostDirectory::save(const UserPreferences& preferences, const QString& failure) {
    for (auto* h : hosts_) {
        if (!h->isConnected() || h->preferences().updatedAt >= preferences.updatedAt) continue;
        // Named beforehand: GCC 12 destroys a coroutine lambda's converted arguments twice.
        QPointer<HostDirectory> directory(this);
        QPointer<HostModel> target(h);
        [](QPointer<HostDirectory> self, QPointer<HostModel> host, UserPreferences p, QString failure) -> QCoro::Task<void> {
            try {
                if (host) co_await host->savePreferences(std::move(p));
            } catch (const std::exception& e) {
                // The next change of any host's preferences saves again; the user hears of it now.
                if (self && !failure.isEmpty()) emit self->preferencesSaveFailed(failure + QString::fromUtf8(e.what()));
            }
        }(directory, target, preferences, failure);
    }
}

void HostDirectory::moveLane(WorkspaceStatus status, WorkspaceStatus target) {
    if (status == target) return;
    save(moving(userPreferences(), status, target, nextPreferencesTime()), QStringLiteral("Could not save the lane order: "));
}

void HostDirectory::moveLane(WorkspaceStatus status, int by) {
    if (auto target = lane(userPreferences(), by, status)) moveLane(status, *target);
}

void HostDirectory::setArchiveAfter(std::optional<std::uint64_t> seconds) {
    auto p = userPreferences();
    save(UserPreferences{p.laneOrder, seconds, nextPreferencesTime()}, QStringLiteral("Could not save the archive time: "));
}

std::vector<SidebarViewRecord> HostDirectory::savedViews() const {
    auto* h = primaryHost();
    return h ? h->views() : std::vector<SidebarViewRecord>{};
}

QCoro::Task<void> HostDirectory::saveCurrentView(std::string name) {
    SidebarViewRecord view;
    view.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    view.name = std::move(name);
    view.definition = definition().encode();
    view.sortOrder = static_cast<std::int64_t>(savedViews().size());
    auto* h = primaryHost();
    if (!h) co_return;
    co_await h->saveView(std::move(view));
}

void HostDirectory::apply(const SidebarViewRecord& view) {
    if (auto d = SidebarDefinition::tryDecode(view.definition)) setSidebarDefinition(d->encode());
}

QCoro::Task<void> HostDirectory::removeView(SidebarViewRecord view) {
    auto* h = primaryHost();
    if (!h) co_return;
    co_await h->removeView(std::move(view.id));
}

// ---- row actions ----

HostModel& HostDirectory::groupHost(const SidebarGroup& group) const {
    auto* h = group.hostId ? host(*group.hostId) : nullptr;
    if (!h || !group.projectId) throw Error(QStringLiteral("This row is not a project of a known host."));
    return *h;
}

QCoro::Task<void> HostDirectory::rename(SidebarGroup project, std::string name) {
    auto& h = groupHost(project);
    co_await h.renameProject(*project.projectId, std::move(name));
}

QCoro::Task<void> HostDirectory::setEmoji(ProjectEmojiChoice choice, SidebarGroup project) {
    auto& h = groupHost(project);
    // Not a switch: g++ 12 mishandles co_await inside switch cases.
    if (choice.kind == ProjectEmojiChoice::Case::automatic)
        co_await h.pickEmojiAutomatically(*project.projectId);
    else if (choice.kind == ProjectEmojiChoice::Case::emoji)
        co_await h.setEmoji(std::move(choice.emoji), *project.projectId);
    else
        co_await h.setEmoji(std::nullopt, *project.projectId);
}

std::vector<std::pair<std::string, std::int64_t>> manualOrderMoves(std::vector<std::pair<std::string, std::int64_t>> orders,
                                                                   const std::string& moved, const std::string& before) {
    std::stable_sort(orders.begin(), orders.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
    auto target = std::find_if(orders.begin(), orders.end(), [&](const auto& o) { return o.first == before; });
    if (target == orders.end() || moved == before) return {};
    const auto targetOrder = target->second;
    std::vector<std::pair<std::string, std::int64_t>> others;
    for (const auto& o : orders)
        if (o.first != moved) others.push_back(o);
    auto at = std::find_if(others.begin(), others.end(), [&](const auto& o) { return o.first == before; });
    // A free number between the one before and the target: only the moved workspace changes.
    const bool gap = at == others.begin() ? targetOrder > std::numeric_limits<std::int64_t>::min()
                                          : std::prev(at)->second < targetOrder - 1;
    if (gap) return {{moved, targetOrder - 1}};
    // Orders would tie: the whole list is numbered anew with the moved one in its place.
    others.insert(at, {moved, 0});
    std::map<std::string, std::int64_t> was(orders.begin(), orders.end());
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (std::size_t i = 0; i < others.size(); ++i) {
        const auto order = static_cast<std::int64_t>(i) * 10;
        if (was[others[i].first] != order || others[i].first == moved) out.emplace_back(others[i].first, order);
    }
    return out;
}

void HostDirectory::move(const WorkspaceSelection& selection, const SidebarItem& before,
                         std::function<void(const QString&)> failed) {
    if (selection.hostId != before.hostId) return;
    auto* h = host(selection.hostId);
    if (!h) return;
    std::vector<std::pair<std::string, std::int64_t>> orders;
    for (const auto& [id, w] : h->workspaces())
        if (w.projectId == before.workspace.projectId && !w.scheduleId) orders.emplace_back(id, w.manualOrder);
    auto moves = manualOrderMoves(std::move(orders), selection.workspaceId, before.workspace.id);
    if (moves.empty()) return;
    [](QPointer<HostModel> host, std::vector<std::pair<std::string, std::int64_t>> moves,
       std::function<void(const QString&)> failed) -> QCoro::Task<void> {
        try {
            for (auto& [id, order] : moves) {
                if (!host) co_return;
                WorkspacePatch patch;
                patch.manualOrder = order;
                co_await host->updateWorkspace(id, std::move(patch));
            }
        } catch (const std::exception& e) {
            // The order stays as the host has it; the sidebar follows the host's events.
            if (failed) failed(QString::fromUtf8(e.what()));
        }
    }(h, std::move(moves), std::move(failed));
}

} // namespace mgkit
