#pragma once
// The values of the sidebar tree: one workspace row (`SidebarItem`) with the rows that may hang
// under it, the groups the levels of the definition make, and the nodes of the tree.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QString>

#include "MGKit/Directory/WorkspaceSelection.hpp"
#include "MGKit/Model/FolderPath.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/StateIcon.hpp"
#include "MGKit/Sidebar/SidebarDefinition.hpp"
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
    friend bool operator==(const SidebarPanel&, const SidebarPanel&) = default;
};

struct SidebarChat {
    std::string hostId, workspaceId, sessionId, title;
    StateStack states;
    std::vector<SidebarSubagent> subagents;
    std::vector<SidebarPanel> panels;
    std::string id() const { return hostId + "/" + sessionId; }
    WorkspaceSelection selection() const { return {hostId, workspaceId}; }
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
    std::vector<Folder> projectFolders;
    std::vector<Folder> workspaceFolders;
    std::optional<std::string> orchestratorWorkspaceId;
    std::vector<SidebarSubagent> subagents;
    std::vector<SidebarChat> chats;
    std::vector<SidebarPanel> panels;
    std::vector<SidebarItem> delegated;
    bool isTracked = false;

    std::string id() const { return hostId + "/" + workspace.id; }
    std::string treeId() const { return "tree:" + id(); }
    WorkspaceSelection selection() const { return {hostId, workspace.id}; }
    friend bool operator==(const SidebarItem&, const SidebarItem&) = default;
};

struct SidebarNode;

struct SidebarGroup {
    std::string id;
    GroupKey key = GroupKey::status;
    std::string value;
    QString title;
    std::optional<std::string> hostId;
    std::optional<std::string> hostName;
    std::optional<std::string> projectId;
    bool projectPinned = false;
    std::optional<std::string> emoji;
    std::optional<Folder> folder;
    std::optional<FolderPath> folderPath;
    std::vector<SidebarNode> children;

    friend bool operator==(const SidebarGroup&, const SidebarGroup&);
};

struct SidebarNode {
    std::variant<SidebarGroup, SidebarItem> value;

    const SidebarItem* item() const { return std::get_if<SidebarItem>(&value); }
    const SidebarGroup* group() const { return std::get_if<SidebarGroup>(&value); }
    friend bool operator==(const SidebarNode&, const SidebarNode&) = default;
};

inline bool operator==(const SidebarGroup& a, const SidebarGroup& b) {
    return a.id == b.id && a.key == b.key && a.value == b.value && a.title == b.title && a.hostId == b.hostId &&
           a.hostName == b.hostName && a.projectId == b.projectId && a.projectPinned == b.projectPinned &&
           a.emoji == b.emoji && a.folder == b.folder && a.folderPath == b.folderPath && a.children == b.children;
}

// The secondary line of a row.
struct SidebarItemDetail {
    std::optional<QString> project;
    bool projectPinned = false;
    std::optional<QString> host;
    friend bool operator==(const SidebarItemDetail&, const SidebarItemDetail&) = default;
};

} // namespace mgkit
