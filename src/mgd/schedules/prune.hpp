#pragma once
// Keeping a schedule's runs down to its keepRuns: the newest are kept, and of the older ones those
// that are busy, have something pending or an unread inbox message stay.

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/schedule/schedule.hpp"

namespace mgd::app {
class App;
}

namespace mgd::schedules {

boost::asio::awaitable<void> prune_runs(app::App& app, mg_proto::schedule::Schedule schedule);

// Removes one run: its whole workspace when this schedule's own new-worktree run made it, else the
// chat alone (a chat moved out of its workspace included).
boost::asio::awaitable<void> delete_run(app::App& app, const mg_proto::schedule::Schedule& schedule,
                                        mg_proto::domain::AgentSession chat);

} // namespace mgd::schedules
