#pragma once
// Making and changing workspace records: a new worktree of a project, the adoption of an existing
// checkout, patches and read marks. The requests, friends' hosts, imports and orchestrators all
// make their workspaces through here.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/workspace.hpp"

namespace mgd::app {
class App;
}

namespace mgd::workspaces {

// A new worktree of the git project on `branch` (from `base_ref`, else the project's default
// branch), stored and announced; its clone folders follow in the background. The branch and a
// given base ref are refused unless git takes them as branch names.
boost::asio::awaitable<mg_proto::domain::Workspace> create_workspace(std::shared_ptr<app::App> app, std::string project_id,
                                                                     std::string branch, std::optional<std::string> base_ref,
                                                                     std::optional<std::string> orchestrator_session_id);
// The workspace that covers an existing checkout of the project's repository, stored when new.
boost::asio::awaitable<mg_proto::domain::Workspace> adopt_workspace(std::shared_ptr<app::App> app, std::string project_id,
                                                                    std::string path);
// Applies a patch (a lane of "done" first marks the chats read), then refreshes the status.
mg_proto::domain::Workspace update_workspace(app::App& app, const std::string& workspace_id,
                                             const mg_proto::domain::WorkspacePatch& patch);
// Marks every unread chat of the workspace read, except friends' chats and schedule runs.
void mark_workspace_read(app::App& app, const std::string& workspace_id);

} // namespace mgd::workspaces
