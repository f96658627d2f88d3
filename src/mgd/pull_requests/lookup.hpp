#pragma once
// Keeping each branch workspace's `pullRequest` up to date: the lookup of one workspace through
// `gh` or `glab`, storing what it found, the workspace filters and the background task that
// serves the queue and runs the due check (every 600 s) and the push check (every 30 s).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/pull_request.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgd::app {
class App;
}

namespace mgd::pull_requests {

inline constexpr std::chrono::seconds due_check_period{600};
inline constexpr std::chrono::seconds push_check_period{30};
inline constexpr std::int64_t recent_ms = 86'400'000;

// ---- filters

// The workspaces, in order, that are not a main checkout and have a branch.
std::vector<mg_proto::domain::Workspace> branch_workspaces(const std::vector<mg_proto::domain::Workspace>& all);
// Active within the 24 hours before `now` (strictly).
bool recently_active(const mg_proto::domain::Workspace& workspace, std::int64_t now);
// A branch workspace whose request the due check looks up: none stored and recently active, or
// one stored that is open or a draft.
bool is_due(const mg_proto::domain::Workspace& workspace, std::int64_t now);
// Whether a lookup would ask a forge at all: a branch of its own in a git project, not the main
// checkout and not the project's default branch.
bool eligible(const mg_proto::domain::Workspace& workspace, const mg_proto::domain::Project& project);

// ---- storing

// The edit of a stored workspace with the result of a lookup of `branch`: a workspace that moved
// to another branch meanwhile is left alone. True when `pullRequest` changed.
bool apply_found(mg_proto::domain::Workspace& workspace, const std::string& branch,
                 const std::optional<mg_proto::domain::PullRequest>& found);

// Stores the result on the workspace (one read-modify-write under the store's lock); when it
// changed, logs "pull request changed" and emits "workspaceChanged" with the whole workspace.
// Returns the stored `pullRequest` afterwards. Throws the store's error (NotFound included).
std::optional<mg_proto::domain::PullRequest> save(app::App& app, const std::string& workspace_id,
                                                  const std::string& branch,
                                                  const std::optional<mg_proto::domain::PullRequest>& found);

// ---- looking up

// Asks the forge of the project's origin remote for the branch's request. Throws "no origin
// remote", the tool's failure or the reader's error.
boost::asio::awaitable<std::optional<mg_proto::domain::PullRequest>>
find(std::shared_ptr<app::App> app, mg_proto::domain::Project project, std::string branch);

// Who asked for a lookup; both get the stored value back when the forge cannot be asked.
enum class Trigger {
    Queue,   // a background check: a failure is logged once per project until a lookup there succeeds
    Refresh, // a client's refresh: every failure is logged
};

struct Lookup {
    std::optional<mg_proto::domain::PullRequest> pullRequest; // as stored afterwards
    std::optional<std::string> failure;                       // why the forge could not be asked
};

// Looks the workspace's request up now, holding one of the three permits throughout, and stores
// a change. None for a workspace that is not eligible (nothing is run or stored). When git, the
// tool or its output fails, the stored request is kept and given back with the failure. Throws
// when the workspace or its project is missing ("no workspaces with id …", "no projects with id
// …") and when the store fails.
boost::asio::awaitable<Lookup> look_up(std::shared_ptr<app::App> app, std::string workspace_id,
                                       Trigger trigger = Trigger::Queue);

// ---- the background checks

// Queues every stored workspace that is due. Throws when the store cannot list them.
void request_due(app::App& app);

// For each recently active branch workspace, in stored order, reads the commit of
// refs/remotes/origin/<branch> (none when git fails) and queues a lookup when it differs from the
// one seen at the previous check; the first sight of a workspace only records it. Throws when the
// store cannot list projects or workspaces.
boost::asio::awaitable<void> request_pushed(std::shared_ptr<app::App> app);

// The task: takes the queue's receiving end (once per process) and serves it, starting one lookup
// task per queued id, while the due check and the push check run at once and then every period.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);

} // namespace mgd::pull_requests
