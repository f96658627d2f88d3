// The Dashboard's pinned panels and the free chats and terminals, gathered across hosts.
#include <algorithm>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/Projects.hpp"

namespace mgkit {

// ---- Dashboard ----

QString DashboardItem::scopeTitle() const {
    using namespace mg_proto::panel;
    // The scope holds only an id, and a panel can outlast the chat, workspace or project it names,
    // so each lookup that finds nothing gives the removed text.
    if (const auto* chat = std::get_if<ChatScope>(&panel.scope)) {
        auto s = host->sessions().find(chat->sessionId);
        return s == host->sessions().end() ? DashboardText::removedScope : qs(s->second.title);
    }
    if (const auto* ws = std::get_if<WorkspaceScope>(&panel.scope)) {
        auto w = host->workspaces().find(ws->workspaceId);
        if (w == host->workspaces().end()) return DashboardText::removedScope;
        QStringList parts;
        // A workspace whose project is not found still shows, by its own title without the
        // separator.
        if (auto p = host->projects().find(w->second.projectId); p != host->projects().end()) parts << label(p->second);
        parts << title(w->second);
        return parts.join(DashboardText::separator);
    }
    // The third kind is taken without a test: std::get throws if the scope holds anything but a
    // ProjectScope, so a new kind needs its own branch above.
    auto p = host->projects().find(std::get<ProjectScope>(panel.scope).projectId);
    return p == host->projects().end() ? DashboardText::removedScope : label(p->second);
}

QString DashboardItem::locationTitle() const { return host->hostNameText() + DashboardText::separator + scopeTitle(); }

std::vector<DashboardItem> HostDirectory::dashboardItems() const {
    std::vector<DashboardItem> out;
    for (auto* h : hosts_)
        for (const auto& [id, p] : h->panels())
            if (p.pinned) out.push_back(DashboardItem{h, p});
    // The id settles equal creation times, so the panels keep their places between calls; the
    // stable sort leaves host order to decide only when time and id both match.
    std::stable_sort(out.begin(), out.end(), [](const DashboardItem& a, const DashboardItem& b) {
        if (a.panel.createdAt != b.panel.createdAt) return a.panel.createdAt < b.panel.createdAt;
        return a.panel.id < b.panel.id;
    });
    return out;
}

std::optional<DashboardItem> HostDirectory::dashboardItem(const DashboardSelection& selection) const {
    auto* h = host(selection.hostId);
    if (!h) return std::nullopt;
    auto p = h->panels().find(selection.panelId);
    if (p == h->panels().end()) return std::nullopt;
    return DashboardItem{h, p->second};
}

// ---- free chats and terminals ----

std::vector<FreeChatItem> HostDirectory::freeChatItems() const {
    std::vector<FreeChatItem> out;
    visitFreeChats([&](HostModel& h, const FreeChatIndex::Entry& s) { out.push_back(FreeChatItem{&h, *s}); });
    return out;
}

void HostDirectory::visitFreeChats(const std::function<void(HostModel&, const FreeChatIndex::Entry&)>& visit) const {
    // Each host's chats come newest first already: merged, the earlier host first on a tie, as a
    // stable sort of them one host after another would give.
    using Walk = std::set<FreeChatIndex::Entry, FreeChatIndex::Newest>::const_iterator;
    // One walk per host, at the same index as in hosts_, so a host without free chats still needs
    // its empty walk.
    std::vector<std::pair<Walk, Walk>> walks;
    walks.reserve(hosts_.size());
    // The iterators point into the hosts' own indexes, so visit must not add or remove free chats
    // or hosts while the merge runs.
    for (auto* h : hosts_) walks.emplace_back(h->freeChatIndex().order().begin(), h->freeChatIndex().order().end());
    for (;;) {
        // The value walks.size() stands for no candidate yet; if it is still there after the scan,
        // every walk is at its end.
        std::size_t next = walks.size();
        // Strictly greater keeps the earlier host on a tie: with times 9 and 4 on the first host
        // and 9 and 7 on the second, the visits go 9 (first), 9 (second), 7, 4.
        for (std::size_t i = 0; i < walks.size(); ++i)
            if (walks[i].first != walks[i].second &&
                (next == walks.size() || (*walks[i].first)->createdAt > (*walks[next].first)->createdAt))
                next = i;
        if (next == walks.size()) return;
        // The walk has already moved on when visit runs, but the reference still names the entry
        // it left, which stays in the set.
        visit(*hosts_[next], *walks[next].first++);
    }
}

std::vector<FreeChatItem> HostDirectory::archivedFreeChatItems() const {
    std::vector<FreeChatItem> out;
    for (auto* h : hosts_)
        for (auto& s : h->archivedFreeChats()) out.push_back(FreeChatItem{h, std::move(s)});
    // Ordered by last activity, unlike the active chats, which go by creation time; equal times
    // keep the order they were gathered in, host by host.
    std::stable_sort(out.begin(), out.end(), [](const FreeChatItem& a, const FreeChatItem& b) {
        return a.session.lastActivityAt > b.session.lastActivityAt;
    });
    return out;
}

std::vector<FreeTerminalItem> HostDirectory::freeTerminalItems() const {
    std::vector<FreeTerminalItem> out;
    for (auto* h : hosts_)
        for (auto& t : h->freeTerminals()) out.push_back(FreeTerminalItem{h, std::move(t)});
    return out;
}

std::optional<FreeChatItem> HostDirectory::freeChatItem(const FreeChatSelection& selection) const {
    auto* h = host(selection.hostId);
    if (!h) return std::nullopt;
    auto s = h->sessions().find(selection.sessionId);
    if (s == h->sessions().end() || s->second.workspaceId) return std::nullopt;
    return FreeChatItem{h, s->second};
}

std::optional<FreeTerminalItem> HostDirectory::freeTerminalItem(const FreeTerminalSelection& selection) const {
    auto* h = host(selection.hostId);
    if (!h) return std::nullopt;
    auto t = h->terminals().find(selection.terminalId);
    // A terminal that belongs to a workspace or is driven by something else is not free, so its id
    // gives nothing here even though the host holds it.
    if (t == h->terminals().end() || t->second.workspaceId || t->second.drivenBy) return std::nullopt;
    return FreeTerminalItem{h, t->second};
}

int HostDirectory::unreadFreeChatCount() const {
    int n = 0;
    for (auto* h : hosts_) n += h->freeChatIndex().unread();
    return n;
}

} // namespace mgkit
