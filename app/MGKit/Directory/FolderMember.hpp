#pragma once
// What the sidebar can file into folders: a workspace, a project, or a folder, named by its host
// and id; its drag text; and a folder it may move into.

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "MGKit/Directory/WorkspaceSelection.hpp"
#include "MGKit/Model/FolderPath.hpp"
#include "MGKit/Sidebar/SidebarNode.hpp"

namespace mgkit {

struct FolderMember {
    enum class Case : std::uint8_t { workspace, project, folder };
    Case kind = Case::workspace;
    std::string hostId;
    std::string recordId; // the workspace, project or folder id

    static FolderMember workspace(WorkspaceSelection s) { return {Case::workspace, std::move(s.hostId), std::move(s.workspaceId)}; }
    static FolderMember project(std::string hostId, std::string projectId) {
        return {Case::project, std::move(hostId), std::move(projectId)};
    }
    static FolderMember folder(std::string hostId, std::string folderId) {
        return {Case::folder, std::move(hostId), std::move(folderId)};
    }
    // The member a group header stands for: its folder, else its project; none without a host.
    static std::optional<FolderMember> of(const SidebarGroup& group);

    // "workspace:host/id", "project:host/id", "folder:host/id".
    std::string payload() const;
    static std::optional<FolderMember> fromPayload(std::string_view text);

    friend bool operator==(const FolderMember&, const FolderMember&) = default;
    friend auto operator<=>(const FolderMember&, const FolderMember&) = default;
};

struct FolderTarget {
    FolderPath path;
    std::optional<std::string> folderId; // none: the member's host has no folder at the path yet
    bool isCurrent = false;

    QString title() const { return path.title(); }
    QString id() const { return folderId ? QString::fromStdString(*folderId) : title(); }
    friend bool operator==(const FolderTarget&, const FolderTarget&) = default;
};

} // namespace mgkit
