// The sidebar's side of the directory: its items from every host, the tree and the remembered
// lines, the collapse keys, the host labels, detail lines and Unity states of rows, and the
// values a search result's menu takes.
#include <algorithm>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Sidebar/SidebarBuilder.hpp"
#include "MGKit/Sidebar/SidebarLayout.hpp"
#include "MGKit/Sidebar/SidebarTabs.hpp"

namespace mgkit {

// Callers get a usable definition in every case: both a null stored value and one that fails to
// decode give the standard one. The stored value itself is not changed by the fallback.
SidebarDefinition HostDirectory::definition() const {
    if (sidebarDefinition_.is_null()) return SidebarDefinition::standard();
    return SidebarDefinition::tryDecode(sidebarDefinition_).value_or(SidebarDefinition::standard());
}

SidebarAppearance HostDirectory::appearance() const {
    if (sidebarAppearance_.is_null()) return {};
    return SidebarAppearance::decode(sidebarAppearance_).value_or(SidebarAppearance{});
}

std::vector<SidebarItem> HostDirectory::sidebarItems() const {
    // Read once for all hosts, which spares a decode per host and gives every host's items the
    // same choice about chats and panels.
    const bool tabs = definition().showsTabsInTree;
    std::vector<SidebarItem> out;
    for (auto* h : hosts_) {
        auto items = sidebarItems(*h, tabs);
        out.insert(out.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    return out;
}

// Builds one item per workspace of the host that does not belong to a schedule. It is const but
// updates the cached chat summaries in workspaceChatsSummaries_.
std::vector<SidebarItem> HostDirectory::sidebarItems(const HostModel& host, bool tabs) const {
    const auto* h = &host;
    std::vector<SidebarItem> out;
    // Schedule runs and friends' chats count for no workspace row. Pointers, not copies: this runs
    // on every change of the host's chats.
    const auto& byWorkspace = h->sessionPointersByWorkspace();
    for (const auto& [id, w] : h->workspaces()) {
        if (w.scheduleId) continue;
        // A shared empty list for workspaces without chats. Both branches of the conditional below
        // are then lvalues of the same type, so chats binds to an existing vector and nothing is
        // copied.
        static const std::vector<const AgentSession*> none;
        auto found = byWorkspace.find(id);
        const auto& chats = found == byWorkspace.end() ? none : found->second;
        SidebarItem item;
        item.workspace = w;
        const Project* p = nullptr;
        if (auto it = h->projects().find(w.projectId); it != h->projects().end()) p = &it->second;
        // The display name wins over the plain name. A workspace whose project is not in the
        // host's table still gets a row, under "Unknown", with no emoji and not pinned.
        item.projectName = p ? (p->displayName ? *p->displayName : p->name) : "Unknown";
        item.projectEmoji = p ? p->emoji : std::nullopt;
        item.projectPinned = p && p->pinned;
        item.hostId = h->id();
        item.hostName = h->hostNameText().toStdString();
        // The key pairs the host pointer with the workspace id, so equal workspace ids on two
        // hosts keep separate summaries. The first access creates the entry.
        auto& summary = workspaceChatsSummaries_[{h, id}];
        // Scanning the chats is skipped while the revision stands still: stored 4 against 4 reuses
        // the summary, 4 against 5 recomputes it and stores 5. Revision 0 is never taken as a
        // match, so the summary is then recomputed on every read.
        if (const auto revision = h->workspaceChatsRevision(id); summary.revision != revision || revision == 0) {
            summary.revision = revision;
            summary.activity = mostUrgent(chats);
            summary.unread = std::any_of(chats.begin(), chats.end(), [](const AgentSession* s) { return s->unread; });
            summary.subagents = sidebarSubagents(*h, chats);
        }
        item.activity = summary.activity;
        item.unread = summary.unread;
        item.projectFolders = h->folderChain(p ? p->folderId : std::nullopt);
        item.workspaceFolders = h->folderChain(w.folderId);
        if (auto o = orchestrator(*h, w); o && o->workspace) item.orchestratorWorkspaceId = o->workspace->id;
        item.subagents = summary.subagents;
        // Chats and panels are gathered only when the definition shows tabs in the tree; otherwise
        // the item's lists stay as they were constructed.
        if (tabs) {
            item.chats = sidebarChats(*h, id);
            item.panels = sidebarPanels(*h, id);
        }
        out.push_back(std::move(item));
    }
    return out;
}

// Builds the tree anew on each call; only sidebarLines keeps its result.
std::vector<SidebarNode> HostDirectory::sidebarNodes() const {
    return SidebarBuilder::build(sidebarItems(), shownSidebarDefinition(), lanes(userPreferences()), shownFolders());
}

std::shared_ptr<const std::vector<SidebarLine>> HostDirectory::sidebarLines() const {
    // Everything the lines depend on is gathered into one value, so that a comparison can tell
    // whether the cached lines still hold. The inputs are collected even on a hit; what a hit
    // saves is the tree build and the layout. An input added to the build must also be added here,
    // or stale lines would be returned.
    SidebarInputs inputs{sidebarItems(), shownSidebarDefinition(), lanes(userPreferences()), shownFolders(),
                         collapsedGroups_};
    if (sidebarCache_ && sidebarCache_->inputs == inputs) return sidebarCache_->lines;
    auto nodes = SidebarBuilder::build(inputs.items, inputs.definition, inputs.laneOrder, inputs.folders);
    auto lines = std::make_shared<const std::vector<SidebarLine>>(SidebarLayout::lines(nodes, inputs.collapsedGroups));
    // The inputs are moved only now, after the build and the layout have read them. Callers that
    // still hold the previous lines keep them alive through their own shared pointer.
    sidebarCache_ = SidebarCache{std::move(inputs), lines};
    return lines;
}

void HostDirectory::toggleCollapsed(const std::string& id) {
    auto groups = collapsedGroups_;
    // erase returns the number of removed ids, so 0 means the group was not collapsed and it is
    // added. The change is made on a copy and handed to setCollapsedGroups as a whole set.
    if (!groups.erase(id)) groups.insert(id);
    setCollapsedGroups(std::move(groups));
}

bool HostDirectory::showsHosts() const { return appearance().shows(RowInfo::host) && hosts_.size() > 1; }

std::optional<QString> HostDirectory::hostLabel(const SidebarGroup& group) const {
    return hostLabel(group, shownSidebarDefinition(), showsHosts());
}

// The caller passes the definition and the hosts flag, so labelling many rows need not work them
// out for each one. The label is left out for the local host and when the tree already groups by
// host.
std::optional<QString> HostDirectory::hostLabel(const SidebarGroup& group, const SidebarDefinition& shown,
                                                bool hostsShown) const {
    if (!hostsShown || !group.hostId) return std::nullopt;
    // An id that matches no known host is not taken for the local one, so its group can still show
    // the name it carries.
    if (auto* h = host(*group.hostId); h && h->record().isLocal) return std::nullopt;
    if (shown.groupsBy(GroupKey::host) || !group.hostName) return std::nullopt;
    return qs(*group.hostName);
}

SidebarItemDetail HostDirectory::detail(const SidebarItem& item) const {
    return detail(item, shownSidebarDefinition(), showsHosts());
}

SidebarItemDetail HostDirectory::detail(const SidebarItem& item, const SidebarDefinition& shown, bool hostsShown) const {
    const bool byProject = shown.groupsBy(GroupKey::project);
    SidebarItemDetail d;
    // Under project groups the project name would repeat the group, so it is filled in only for
    // tracked items there.
    if (!byProject || item.isTracked) {
        d.project = qs(item.projectName);
        d.projectPinned = item.projectPinned;
    }
    auto* h = host(item.hostId);
    const bool local = h && h->record().isLocal;
    // The host name is also left out under project groups, where hostLabel can give it for the
    // group instead.
    if (hostsShown && !byProject && !shown.groupsBy(GroupKey::host) && !local) d.host = qs(item.hostName);
    return d;
}

// Empty in three cases: the appearance hides Unity states, the host is not known, or the host has
// no state for this workspace.
std::optional<UnityState> HostDirectory::unityState(const SidebarItem& item) const {
    if (!appearance().shows(RowInfo::unity)) return std::nullopt;
    auto* h = host(item.hostId);
    if (!h) return std::nullopt;
    auto it = h->unityStates().find(item.workspace.id);
    if (it == h->unityStates().end()) return std::nullopt;
    return it->second;
}

std::optional<Workspace> HostDirectory::workspace(const WorkspaceSelection& selection) const {
    auto* h = host(selection.hostId);
    if (!h) return std::nullopt;
    auto it = h->workspaces().find(selection.workspaceId);
    if (it == h->workspaces().end()) return std::nullopt;
    return it->second;
}

// ---- search results' menus ----

std::optional<SidebarItem> HostDirectory::sidebarItem(const WorkspaceSelection& selection) const {
    // This builds the items of every host and scans them, so its cost grows with all workspaces.
    // Workspaces of schedules are not found, since sidebarItems skips them.
    for (auto& i : sidebarItems())
        if (i.hostId == selection.hostId && i.workspace.id == selection.workspaceId) return i;
    return std::nullopt;
}

SidebarGroup HostDirectory::projectGroup(const SidebarItem& item) const {
    SidebarGroup g;
    // The host id is part of the value, so the same project id on two hosts gives two groups: "h1"
    // and "p7" make "h1/p7", and the group id "project=h1/p7".
    g.value = item.hostId + "/" + item.workspace.projectId;
    g.id = "project=" + g.value;
    g.key = GroupKey::project;
    g.title = qs(item.projectName);
    g.hostId = item.hostId;
    g.hostName = item.hostName;
    g.projectId = item.workspace.projectId;
    g.projectPinned = item.projectPinned;
    g.emoji = item.projectEmoji;
    // The children are taken from all items of the same host and project, the given item among
    // them, and not from the built tree. They form a flat list without folders or lanes between.
    for (auto& i : sidebarItems())
        if (i.hostId == item.hostId && i.workspace.projectId == item.workspace.projectId)
            g.children.push_back(SidebarNode{std::move(i)});
    return g;
}

std::optional<SidebarGroup> HostDirectory::projectGroup(const SearchTarget& target) const {
    const auto* w = std::get_if<SearchTarget::Workspace>(&target.value);
    if (!w) return std::nullopt;
    auto item = sidebarItem(w->selection);
    if (!item) return std::nullopt;
    return projectGroup(*item);
}

// Looks the target up in the current state, so a result whose workspace or chat has gone since the
// search gives no menu. A failed workspace or free chat lookup falls through to the last return.
std::optional<SearchMenuTarget> HostDirectory::menuTarget(const SearchTarget& target) const {
    if (const auto* w = std::get_if<SearchTarget::Workspace>(&target.value)) {
        if (auto item = sidebarItem(w->selection)) return SearchMenuTarget{std::move(*item)};
    } else if (const auto* c = std::get_if<SearchTarget::Chat>(&target.value)) {
        auto* h = host(c->selection.hostId);
        if (!h) return std::nullopt;
        auto s = h->sessions().find(c->sessionId);
        if (s != h->sessions().end()) return SearchMenuTarget{SearchMenuTarget::Chat{h, s->second}};
    } else if (const auto* f = std::get_if<SearchTarget::FreeChat>(&target.value)) {
        if (auto item = freeChatItem(f->selection)) return SearchMenuTarget{std::move(*item)};
    }
    return std::nullopt;
}

} // namespace mgkit
