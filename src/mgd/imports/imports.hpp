#pragma once
// Import of the projects and workspaces of another workspace tool on this host (Orca, Paseo):
// every candidate folder that is not yet a workspace becomes one, in a project of its own
// repository, with the tool's display name, pin and lane carried over.

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/git.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/imports/candidate.hpp"

namespace mgd::app {
class App;
}

namespace mgd::imports {

// The sources with data on this host, in the order orca, paseo. Never fails.
std::vector<mg_proto::domain::ImportSource> available();

// The candidates of a source, sorted; the reader's error fails.
std::vector<Candidate> read(mg_proto::domain::ImportSource source);

// Reads the source and imports each candidate not yet known as a workspace folder; a dry run only
// reports. A candidate that fails is listed under `failed` and the run goes on; reading the source,
// listing the workspaces or resolving a candidate's folder fails the whole run.
boost::asio::awaitable<mg_proto::domain::ImportReport> run(app::App& app, mg_proto::domain::ImportSource source,
                                                           bool dry_run);

// One candidate: its project, its workspace, the lane and the pin.
boost::asio::awaitable<void> import(app::App& app, Candidate candidate);

// The project of the candidate's repository; a project the import creates gets the name.
boost::asio::awaitable<mg_proto::domain::Project> project(app::App& app, const Candidate& candidate);

// The folder adopted as a workspace of the project; a folder that is no worktree of it becomes a
// project of its own and is adopted there.
boost::asio::awaitable<mg_proto::domain::Workspace> adopt(app::App& app, const mg_proto::domain::Project& project,
                                                          std::string folder);

// The first stored workspace of a plain-folder project; "{name} has no workspace".
mg_proto::domain::Workspace folder_workspace(app::App& app, const mg_proto::domain::Project& project);

} // namespace mgd::imports
