#pragma once
// Branch tracking: every workspace's stored branch follows the branch its checkout is really on,
// whoever switched it (the user in a terminal, an agent, another tool). The branch task learns of
// switches from inotify watches on each checkout's git folder, from the workspace events, and
// from a re-check of every workspace each 10 seconds. A switch stores the new branch, drops the
// pull request (it belonged to the old branch), announces "workspaceChanged" and queues a new
// pull-request lookup.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/workspace.hpp"
#include "mgd/branches/state.hpp"

namespace mgd::app {
class App;
}

namespace mgd::branches {

// Asks the branch task to watch the workspace's checkout and check its branch at once (call it
// once a new workspace is stored). Never blocks, never fails; before the task runs it does
// nothing, since the task's first pass watches every stored workspace.
void watch(app::App& app, const mg_proto::domain::Workspace& workspace);
// Asks the branch task to drop the watch of a workspace that is gone or lost its branch.
void unwatch(app::App& app, std::string_view workspace_id);

// Workspaces take part when they have a branch (main checkouts too).
bool is_git_workspace(const mg_proto::domain::Workspace& workspace);
// The stored git workspaces in stored order; throws the store's error.
std::vector<mg_proto::domain::Workspace> git_workspaces(app::App& app);

// Checks one workspace's branch; a switch is stored, announced and queued for a pull-request
// lookup. True when the branch changed. Throws "no workspaces with id {}", git's and the store's
// errors.
boost::asio::awaitable<bool> sync(app::App& app, std::string workspace_id);
// The same with a failure logged at debug level ("branch check failed").
boost::asio::awaitable<void> sync_logged(app::App& app, std::string workspace_id);
// sync_logged for every git workspace, one after the other; throws only the store's error.
boost::asio::awaitable<void> sync_all(app::App& app);

// The branch task, for the life of the daemon.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);

} // namespace mgd::branches
