#pragma once
// Small edits of a stored project (each one read-modify-write under the store's lock, then
// "projectChanged"), and the record of a new workspace that every way of making one uses.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgd::app {
class App;
}

namespace mgd::projects {

// Runs `change` on the stored project under the store's lock, writes it back and announces it;
// "no projects with id {}" when absent. `change` must not call the store.
mg_proto::domain::Project edit(app::App& app, std::string_view project_id,
                               const std::function<void(mg_proto::domain::Project&)>& change);

mg_proto::domain::Project pin(app::App& app, std::string_view project_id, bool pinned);
// Trimmed; an empty or absent name clears the display name.
mg_proto::domain::Project rename(app::App& app, std::string_view project_id,
                                 const std::optional<std::string>& display_name);
// "{emoji} is not a single emoji" before the store is read; absent clears it. Source "user".
mg_proto::domain::Project set_emoji(app::App& app, std::string_view project_id, const std::optional<std::string>& emoji);
// Clears the emoji, source "pending", and asks the emoji picker for a new one.
mg_proto::domain::Project auto_emoji(app::App& app, std::string_view project_id);
// Entries trimmed, trailing "/" removed, empty ones dropped; "{entry} is not a folder inside the
// repository" for an absolute path, a "." or ".." step or a ".git" component. Absent clears it.
mg_proto::domain::Project set_clone_folders(app::App& app, std::string_view project_id,
                                            const std::optional<std::vector<std::string>>& folders);

// The clone-folder list as it would be stored, or the refusal.
std::vector<std::string> normalize_clone_folders(const std::vector<std::string>& folders);

// A new workspace record, not stored: a new id, no tags, folder, schedule, orchestrator, role or
// pull request, and manualOrder, lastActivityAt and createdAt all now.
mg_proto::domain::Workspace new_workspace(std::string project_id, std::optional<std::string> branch,
                                          const std::filesystem::path& worktree, bool is_main,
                                          mg_proto::domain::WorkspaceStatus status);

} // namespace mgd::projects
