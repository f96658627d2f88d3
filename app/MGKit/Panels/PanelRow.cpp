/*
 * Sorts the host's panels into the row above a chat and answers what follows from that row: its
 * tabs, the chat it belongs to, the panel tabs to hide and the scopes a panel can move to. The
 * free functions read the HostModel and copy what they need, so a PanelRow is a snapshot that does
 * not follow later changes of the host. A caller can narrow that snapshot with placing. The chat
 * that panelRowChat picks is of the kind panelRow and hiddenPanelTabs take.
 */
#include "MGKit/Panels/PanelRow.hpp"

#include <algorithm>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

namespace pnl = mg_proto::panel;

std::optional<PanelRow::Group> PanelRow::group(std::string_view raw) {
    if (raw == "chat") return Group::chat;
    if (raw == "project") return Group::project;
    return std::nullopt;
}

// Empty groups are left out, so a row without panels has no groups.
std::vector<PanelRow::Group> PanelRow::groups() const {
    std::vector<Group> out;
    if (!chat.empty()) out.push_back(Group::chat);
    if (!project.empty()) out.push_back(Group::project);
    return out;
}

std::vector<WorkspaceTab> PanelRow::tabs() const {
    std::vector<WorkspaceTab> out;
    // Chat panels come before project panels, the same order as in groups.
    for (const auto* list : {&chat, &project})
        for (const auto& p : *list) out.push_back(WorkspaceTab::agentPanel(p.id));
    return out;
}

PanelRow PanelRow::placing(const std::optional<PaneTree>& tree) const {
    // Without a tree nothing is open, so the whole row stays.
    if (!tree) return *this;
    const auto open = tree->tabs();
    auto keep = [&](const std::vector<AgentPanel>& list) {
        std::vector<AgentPanel> out;
        for (const auto& p : list)
            if (std::find(open.begin(), open.end(), WorkspaceTab::agentPanel(p.id)) == open.end()) out.push_back(p);
        return out;
    };
    return PanelRow{keep(chat), keep(project)};
}

std::string_view PanelScopeTargets::id(Choice c) {
    switch (c) {
    case Choice::chat: return "chat";
    case Choice::workspace: return "workspace";
    default: return "project";
    }
}

std::string_view PanelScopeTargets::title(Choice c) {
    switch (c) {
    case Choice::chat: return PanelScopeText::thisChat;
    case Choice::workspace: return PanelScopeText::thisWorkspace;
    default: return PanelScopeText::wholeProject;
    }
}

std::optional<PanelScope> PanelScopeTargets::scope(Choice c) const {
    switch (c) {
    case Choice::chat:
        // The id is checked before it is read, as an empty optional must not be dereferenced.
        if (sessionId) return pnl::ChatScope{*sessionId};
        return std::nullopt;
    case Choice::workspace:
        if (workspaceId) return pnl::WorkspaceScope{*workspaceId};
        return std::nullopt;
    default:
        if (projectId) return pnl::ProjectScope{*projectId};
        return std::nullopt;
    }
}

namespace {

// Copies the panels out of the host's map and sorts them oldest first; panelRow filters this list
// in order, so its groups need no sort of their own.
std::vector<AgentPanel> sortedPanels(const HostModel& host) {
    std::vector<AgentPanel> out;
    for (const auto& [id, p] : host.panels()) out.push_back(p);
    std::sort(out.begin(), out.end(), isOlder);
    return out;
}

// The pointer leads into the host's own map, so use it at once and do not keep it. Null means no
// id was given or the host does not know the workspace.
const Workspace* knownWorkspace(const HostModel& host, const std::optional<std::string>& workspaceId) {
    if (!workspaceId) return nullptr;
    auto w = host.workspaces().find(*workspaceId);
    return w == host.workspaces().end() ? nullptr : &w->second;
}

} // namespace

PanelRow panelRow(const HostModel& host, const std::optional<std::string>& chat,
                  const std::optional<std::string>& workspaceId) {
    PanelRow row;
    const auto all = sortedPanels(host);
    if (chat)
        for (const auto& p : all)
            if (const auto* s = std::get_if<pnl::ChatScope>(&p.scope); s && s->sessionId == *chat) row.chat.push_back(p);
    // The project's id comes from the workspace record, so an unknown workspace leaves this group
    // empty, project panels included.
    if (const auto* w = knownWorkspace(host, workspaceId)) {
        // Two passes rather than one: workspace panels stand before project panels, each part
        // oldest first. A project panel older than a workspace panel still comes after it.
        for (const auto& p : all)
            if (const auto* s = std::get_if<pnl::WorkspaceScope>(&p.scope); s && s->workspaceId == w->id)
                row.project.push_back(p);
        for (const auto& p : all)
            if (const auto* s = std::get_if<pnl::ProjectScope>(&p.scope); s && s->projectId == w->projectId)
                row.project.push_back(p);
    }
    return row;
}

std::optional<std::string> panelRowChat(const HostModel& host, const std::string& workspaceId,
                                        const std::optional<WorkspaceTab>& selected,
                                        const std::optional<std::string>& previous) {
    // A selected chat panel speaks for the chat that owns it. A panel the host does not know, or
    // one with a wider scope, falls through to the previous or first chat.
    if (selected && selected->isAgentPanel()) {
        auto p = host.panels().find(selected->name());
        if (p != host.panels().end())
            if (const auto* s = std::get_if<pnl::ChatScope>(&p->second.scope)) return s->sessionId;
    }
    if (selected && selected->kind() == WorkspaceTab::Kind::session) return selected->name();
    const auto chats = host.tabSessions(workspaceId);
    // The previous chat is kept only while it is still among the workspace's chats; otherwise the
    // first one takes the row, and a workspace without chats has none.
    if (previous)
        for (const auto& c : chats)
            if (c.id == *previous) return previous;
    if (chats.empty()) return std::nullopt;
    return chats.front().id;
}

std::set<WorkspaceTab> hiddenPanelTabs(const HostModel& host, const std::string& workspaceId,
                                       const std::optional<std::string>& rowChat) {
    std::set<WorkspaceTab> out;
    // Only panels scoped to a chat can be hidden, namely those of chats other than the row's. With
    // no row chat, each chat panel of the workspace is hidden.
    for (const auto& p : host.panelsIn(workspaceId))
        if (const auto* s = std::get_if<pnl::ChatScope>(&p.scope); s && (!rowChat || s->sessionId != *rowChat))
            out.insert(WorkspaceTab::agentPanel(p.id));
    return out;
}

PanelScopeTargets panelScopeTargets(const HostModel& host, const std::optional<std::string>& chat,
                                    const std::optional<std::string>& workspaceId) {
    // The chat and workspace ids are passed on unchecked; only the project needs a workspace the
    // host knows, and without one its choice has no scope.
    PanelScopeTargets t{chat, workspaceId, std::nullopt};
    if (const auto* w = knownWorkspace(host, workspaceId)) t.projectId = w->projectId;
    return t;
}

} // namespace mgkit
