#pragma once
// Ending and slimming down workspaces: `workspaceRemove` forgets a workspace and, when asked,
// deletes its worktree; `workspacesReclaim` gives back the disk space of worktree files that equal
// the main checkout's.
//
// A worktree is deleted by renaming it out of the way beside itself (".<name>.removing-<uuid>"),
// telling git to forget it, and deleting the renamed folder in the background; a renamed folder
// that outlives the daemon is deleted at the next start.

#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/rpc/call.hpp"

namespace mgd::app {
class App;
}

namespace mgd::rpc {

// Whether the workspace's branch was merged into the project's default branch: every commit of
// the branch has an equivalent on refs/heads/<default> or refs/remotes/origin/<default>. Git
// failures read as no; a branch with no reflog entry besides its creation is never merged.
boost::asio::awaitable<bool> branch_merged(mg_proto::domain::Workspace workspace, mg_proto::domain::Project project);

// The name a worktree folder is renamed to while it is deleted: ".<name>.removing-<uuid v7>"
// beside it. Throws for a path that is not absolute or has no last component.
std::filesystem::path removal_folder_for(const std::filesystem::path& worktree);

// Renames the worktree out of the way, removes its own entry from the repository's worktree list
// (no other worktree's) and starts the background delete. When git fails the folder is renamed
// back and git's error is thrown, so the user's files stay where they were.
boost::asio::awaitable<void> remove_worktree(std::filesystem::path repository, std::filesystem::path worktree);

// Forgets the workspace and, when `delete_worktree` holds and it is not the main checkout,
// deletes its worktree first. "no workspaces with id {}", "no projects with id {}", "{} is a plain
// folder, not a git repository; removing a worktree needs git", the rename's and git's errors.
boost::asio::awaitable<void> remove_workspace(app::App& app, std::string workspace_id, bool delete_worktree);

// Removes the workspace's records: its chats, the workspace itself, what hangs on it, then
// "workspaceRemoved" and the prune of its sidebar folder. `merged` decides how its last live
// activity ends. The first failing step ends it; earlier steps stay done.
boost::asio::awaitable<void> forget_workspace(app::App& app, mg_proto::domain::Workspace workspace, bool merged);

} // namespace mgd::rpc

namespace mgd::rpc::workspace_removal {

boost::asio::awaitable<mg_proto::json::Value> workspace_remove(Call& call);
boost::asio::awaitable<mg_proto::json::Value> workspaces_reclaim(Call& call);

} // namespace mgd::rpc::workspace_removal
