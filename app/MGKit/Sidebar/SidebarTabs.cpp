/*
 * Reads one workspace's chats and panels from the host and returns them as row values. Panels are
 * split by scope: workspace and project ones form a flat list, while a chat-scoped one is attached
 * to the row whose session id it names. A panel scoped to a chat without a tab therefore appears
 * in neither result.
 */
#include "MGKit/Sidebar/SidebarTabs.hpp"

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Model/Orchestration.hpp"

namespace mgkit {

namespace {

using mg_proto::panel::ChatScope;
using mg_proto::panel::ProjectScope;
using mg_proto::panel::WorkspaceScope;

SidebarPanel panelRow(const HostModel& h, const std::string& workspaceId, const AgentPanel& p) {
    return {h.id(), workspaceId, p.id, p.title, p.symbol};
}

} // namespace

std::vector<SidebarPanel> sidebarPanels(const HostModel& h, const std::string& workspaceId) {
    const auto panels = h.panelsIn(workspaceId);
    std::vector<SidebarPanel> out;
    for (const auto& p : panels)
        if (const auto* s = std::get_if<WorkspaceScope>(&p.scope); s && s->workspaceId == workspaceId)
            out.push_back(panelRow(h, workspaceId, p));
    // Project panels need the workspace's projectId, so an id the host doesn't know ends here with
    // the workspace-scoped panels alone.
    auto w = h.workspaces().find(workspaceId);
    if (w == h.workspaces().end()) return out;
    // A second pass over the same panels keeps project rows after workspace rows, whatever order
    // the host lists them in.
    for (const auto& p : panels)
        if (const auto* s = std::get_if<ProjectScope>(&p.scope); s && s->projectId == w->second.projectId)
            out.push_back(panelRow(h, workspaceId, p));
    return out;
}

std::vector<SidebarChat> sidebarChats(const HostModel& h, const std::string& workspaceId) {
    // Archived chats have no tab, so no row either, unless one is the selected tab.
    const auto tabs = h.tabSessions(workspaceId);
    if (tabs.empty()) return {};
    const auto panels = h.panelsIn(workspaceId);
    std::vector<SidebarChat> out;
    for (const auto& s : tabs) {
        SidebarChat c{h.id(), workspaceId, s.id, s.title, stateStack(s), sidebarSubagents(h, {s}), {}};
        for (const auto& p : panels)
            if (const auto* scope = std::get_if<ChatScope>(&p.scope); scope && scope->sessionId == s.id)
                c.panels.push_back(panelRow(h, workspaceId, p));
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace mgkit
