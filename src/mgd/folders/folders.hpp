#pragma once
// The sidebar folders: folders of projects, and folders of one project's workspaces, nested at
// most three levels. Every change is written to the store first and then announced
// ("folderChanged", "folderRemoved", "projectChanged", "workspaceChanged"); refusals come before
// the first write. All operations take the App's folder-tree lock for their whole run.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/domain/folder.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgd::app {
class App;
}

namespace mgd::folders {

inline constexpr std::size_t max_levels = 3;

using FolderMap = std::map<std::string, mg_proto::domain::Folder, std::less<>>;

// Every stored folder by id.
FolderMap load(app::App& app);

// The folder in the map; "no folders with id {id}" otherwise.
const mg_proto::domain::Folder& require(const FolderMap& map, std::string_view id);
// Folders from this one up to the top, itself included. A parent that is not stored counts as
// the top, and a chain that loops stops where it meets itself.
std::size_t depth(const FolderMap& map, std::string_view id);
// Levels of the subtree below and including this folder.
std::size_t height(const FolderMap& map, std::string_view id);

mg_proto::domain::Folder create(app::App& app, std::string_view name, const std::optional<std::string>& parent_id,
                                const std::optional<std::string>& project_id);
mg_proto::domain::Folder rename(app::App& app, std::string_view folder_id, std::string_view name);
// None: the top level.
mg_proto::domain::Folder move_folder(app::App& app, std::string_view folder_id,
                                     const std::optional<std::string>& parent_id);
mg_proto::domain::Project move_project(app::App& app, std::string_view project_id,
                                       const std::optional<std::string>& folder_id);
mg_proto::domain::Workspace move_workspace(app::App& app, std::string_view workspace_id,
                                           const std::optional<std::string>& folder_id);
// Moves the folder's content up one level, deletes the folder and prunes its parent.
void remove(app::App& app, std::string_view folder_id);
// Deletes the folder when it holds nothing, and then each ancestor that became empty.
void prune(app::App& app, const std::optional<std::string>& folder_id);
// Deletes the record and announces "folderRemoved".
void delete_folder(app::App& app, std::string_view folder_id);

} // namespace mgd::folders
