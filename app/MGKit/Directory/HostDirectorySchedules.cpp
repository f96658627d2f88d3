// The schedules of every host: active and archived lists, runs and their places, unread runs,
// promoting a run into its workspace, and a schedule's location line.
#include <algorithm>

#include <QPointer>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"

namespace mgkit {

// Items follow the order of hosts_, and within a host the order of sortedSchedules; nothing is
// sorted across hosts here.
std::vector<ScheduleItem> HostDirectory::scheduleItems() const {
    std::vector<ScheduleItem> out;
    for (auto* h : hosts_)
        for (auto& s : h->sortedSchedules())
            if (!s.archivedAt) out.push_back(ScheduleItem{h, std::move(s)});
    return out;
}

std::vector<ScheduleItem> HostDirectory::archivedScheduleItems() const {
    std::vector<ScheduleItem> out;
    for (auto* h : hosts_)
        for (auto& s : h->sortedSchedules())
            if (s.archivedAt) out.push_back(ScheduleItem{h, std::move(s)});
    // The newest archive time comes first across all hosts, so 80 on the second host precedes 50
    // on the first. Equal times keep the order of the hosts. Dereferencing archivedAt relies on
    // the filter above, which admits only schedules that have it.
    std::stable_sort(out.begin(), out.end(), [](const ScheduleItem& a, const ScheduleItem& b) {
        return *a.schedule.archivedAt > *b.schedule.archivedAt;
    });
    return out;
}

// Unlike the two lists, this lookup ignores archivedAt, so it finds active and archived schedules
// alike.
std::optional<ScheduleItem> HostDirectory::scheduleItem(const std::string& hostId, const std::string& scheduleId) const {
    auto* h = host(hostId);
    if (!h) return std::nullopt;
    auto s = h->schedules().find(scheduleId);
    if (s == h->schedules().end()) return std::nullopt;
    return ScheduleItem{h, s->second};
}

std::vector<AgentSession> HostDirectory::scheduleRuns() const {
    std::vector<AgentSession> out;
    for (auto* h : hosts_) {
        auto runs = h->scheduleRuns();
        out.insert(out.end(), std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
    }
    return out;
}

// Goes through scheduleItems, so an unseen failure on an archived schedule does not count.
bool HostDirectory::hasUnseenCheckFailure() const {
    auto items = scheduleItems();
    return std::any_of(items.begin(), items.end(), [](const ScheduleItem& i) { return i.schedule.checkFailureUnseen; });
}

int HostDirectory::unreadRunCount() const {
    int n = 0;
    for (auto* h : hosts_) n += h->unreadRunCount(std::nullopt);
    return n;
}

QCoro::Task<void> HostDirectory::markAllRunsRead() {
    // The loop below suspends at each co_await, and hosts_ may change meanwhile, so it walks a
    // copy. A QPointer turns null when its host model is destroyed, which the check in the loop
    // relies on.
    std::vector<QPointer<HostModel>> visit(hosts_.begin(), hosts_.end());
    for (auto& h : visit) {
        if (!h || h->unreadRunCount(std::nullopt) <= 0) continue;
        // Hosts are asked one after another. An exception here leaves the loop, and the hosts
        // after this one are not asked.
        co_await h->markRunsRead(std::nullopt);
    }
}

bool HostDirectory::hasProjects() const {
    return std::any_of(hosts_.begin(), hosts_.end(), [](HostModel* h) { return !h->projects().empty(); });
}

std::optional<AgentSession> HostDirectory::session(const RunSelection& run) const {
    auto* h = host(run.hostId);
    if (!h) return std::nullopt;
    auto s = h->sessions().find(run.sessionId);
    if (s == h->sessions().end()) return std::nullopt;
    return s->second;
}

// A session that is not found is treated like one without a scheduleId: the place is then the
// given workspace.
ChatPlace HostDirectory::place(const std::string& sessionId, const WorkspaceSelection& in) const {
    if (auto s = session(RunSelection{in.hostId, sessionId}); s && s->scheduleId)
        return ChatPlace::asRun(RunSelection{in.hostId, sessionId});
    return ChatPlace::inWorkspace(in);
}

QCoro::Task<WorkspaceSelection> HostDirectory::promote(RunSelection run) {
    // Held as a QPointer because the model can be destroyed while promoteRun is awaited; hence the
    // second check after it.
    QPointer<HostModel> h(host(run.hostId));
    if (!h) throw Error(QStringLiteral("The host of this run is not known."));
    co_await h->promoteRun(run.sessionId);
    if (!h) throw HostConnectionError::closed();
    // The lookup has to follow the await, so that it reads the workspaceId the model holds after
    // the promotion. No iterator or copy from before is used.
    auto s = h->sessions().find(run.sessionId);
    if (s == h->sessions().end() || !s->second.workspaceId)
        throw Error(QStringLiteral("The run has no workspace to move into."));
    co_return WorkspaceSelection{run.hostId, *s->second.workspaceId};
}

// Joins project, workspace or new worktree, and host. Missing records become fixed texts instead
// of failing, but item.host is read without a check and must be set.
QString HostDirectory::location(const ScheduleItem& item) const {
    const auto* h = item.host;
    const auto& settings = item.schedule.settings;
    QStringList parts;
    auto p = h->projects().find(settings.projectId);
    parts << (p == h->projects().end() ? QStringLiteral("Unknown") : label(p->second));
    if (const auto* ws = std::get_if<mg_proto::schedule::WorkspaceTarget>(&settings.target)) {
        auto w = h->workspaces().find(ws->workspaceId);
        parts << (w == h->workspaces().end() ? QStringLiteral("Removed workspace") : title(w->second));
    } else {
        parts << ScheduleText::newWorktree;
    }
    // With a single host its name would tell rows apart in no way, so it is left out.
    if (hosts_.size() > 1) parts << h->hostNameText();
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace mgkit
