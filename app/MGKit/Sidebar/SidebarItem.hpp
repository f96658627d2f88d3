#pragma once
// One workspace row of the sidebar (`SidebarItem`) with the rows that may hang under it: the
// running sub-agents, the chats and the agent panels of the workspace.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "MGKit/Directory/WorkspaceSelection.hpp"
#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/StateIcon.hpp"
#include "mg_proto/domain/session.hpp"

namespace mgkit {

struct SidebarSubagent {
    std::string hostId, workspaceId, sessionId, subagentId, title;
    std::string id() const { return hostId + "/" + subagentId; }
    WorkspaceSelection selection() const { return {hostId, workspaceId}; }
    friend bool operator==(const SidebarSubagent&, const SidebarSubagent&) = default;
};

struct SidebarPanel {
    std::string hostId, workspaceId, panelId, title;
    std::optional<std::string> symbol;
    std::string id() const { return hostId + "/" + panelId; }
    WorkspaceSelection selection() const { return {hostId, workspaceId}; }
    WorkspaceTab tab() const { return WorkspaceTab::agentPanel(panelId); }
    friend bool operator==(const SidebarPanel&, const SidebarPanel&) = default;
};

struct SidebarChat {
    std::string hostId, workspaceId, sessionId, title;
    StateStack states;
    std::vector<SidebarSubagent> subagents;
    std::vector<SidebarPanel> panels; // the panels scoped to this chat
    std::string id() const { return hostId + "/" + sessionId; }
    WorkspaceSelection selection() const { return {hostId, workspaceId}; }
    WorkspaceTab tab() const { return WorkspaceTab::session(sessionId); }
    friend bool operator==(const SidebarChat&, const SidebarChat&) = default;
};

struct SidebarItem {
    Workspace workspace;
    std::string projectName;
    std::optional<std::string> projectEmoji;
    bool projectPinned = false;
    std::string hostId;
    std::string hostName;
    mg_proto::domain::AgentActivity activity = mg_proto::domain::AgentActivity::Idle;
    bool unread = false;
    std::vector<Folder> projectFolders;   // outermost first, the project's own folder last
    std::vector<Folder> workspaceFolders; // the same for the workspace's own folder
    std::optional<std::string> orchestratorWorkspaceId; // on the same host
    std::vector<SidebarSubagent> subagents;
    std::vector<SidebarChat> chats;   // only when the definition shows tabs in the tree
    std::vector<SidebarPanel> panels; // likewise
    std::vector<SidebarItem> delegated; // filled by the delegation tree
    bool isTracked = false;             // a copy shown under an orchestrator of another project

    std::string id() const { return hostId + "/" + workspace.id; }
    std::string treeId() const { return "tree:" + id(); }
    WorkspaceSelection selection() const { return {hostId, workspace.id}; }
    std::string projectLabel() const { return projectEmoji ? *projectEmoji + " " + projectName : projectName; }
    std::optional<std::string> orchestratorItemId() const {
        if (!orchestratorWorkspaceId) return std::nullopt;
        return hostId + "/" + *orchestratorWorkspaceId;
    }
    bool hasTree() const { return !subagents.empty() || !chats.empty() || !panels.empty() || !delegated.empty(); }
    bool isOrchestrator() const { return !delegated.empty(); }
    // With tabs in the tree the sub-agents hang under their chats; without, only they remain.
    SidebarItem showingTabs(bool shows) const;
    // Branch (or folder name), project, host or a tag contains the query, ignoring case and
    // diacritics.
    bool matches(const QString& query) const;

    friend bool operator==(const SidebarItem&, const SidebarItem&) = default;
};

// `text` contains `query` when case and diacritics are ignored.
bool containsFolded(const QString& text, const QString& query);

} // namespace mgkit
