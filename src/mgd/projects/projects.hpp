#pragma once
// Projects: host folders (git repositories or plain folders) added by the user, the guard of the
// git-only operations, and the upgrade of plain folders that have since become repositories.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/project.hpp"

namespace mgd::app {
class App;
}

namespace mgd::projects {

// The project of the folder `path`: a subfolder of a repository adds the whole repository. The
// project already stored for that folder is returned unchanged; otherwise a new project and its
// main workspace are stored and announced. Fails with the file system's error for a missing path,
// "{path} is not a folder", or the git and store errors.
boost::asio::awaitable<mg_proto::domain::Project> add(app::App& app, std::string path);

// The project, upgraded first when its folder has become a repository. "no projects with id {}",
// or "{name} is a plain folder, not a git repository; {purpose} needs git".
boost::asio::awaitable<mg_proto::domain::Project> require_git(app::App& app, std::string project_id,
                                                              std::string purpose);

// A plain-folder project whose folder is now the top of a repository becomes a git project; its
// workspaces get the current branch and become main checkouts. Otherwise returned unchanged.
boost::asio::awaitable<mg_proto::domain::Project> upgrade_if_git(app::App& app, mg_proto::domain::Project project);

// upgrade_if_git of every plain-folder project in store order; the first error ends the walk.
boost::asio::awaitable<void> upgrade_all(app::App& app);

// The background task: upgrade_all now and every 3 s; failures are logged. Never ends.
boost::asio::awaitable<void> run_upgrades(std::shared_ptr<app::App> app);

// The name a project goes by in messages: its display name, else its folder name.
std::string message_name(const mg_proto::domain::Project& project);

} // namespace mgd::projects
