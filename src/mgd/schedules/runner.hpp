#pragma once
// The runner: one task that starts the due runs of the schedules and sleeps until the next one,
// one short task per due schedule with a pre-run check, and runs on request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/schedule/check.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mgd/schedules/due.hpp"

namespace mgd::app {
class App;
}

namespace mgd::schedules {

inline constexpr std::int64_t longest_sleep_ms = 30'000;

// The task body; never returns.
boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);
// The wall clock in ms since the Unix epoch; tests pass their own.
using Clock = std::function<std::int64_t()>;
// One pass in `zone`, its now and every later reading taken from `clock`.
boost::asio::awaitable<void> run_due(std::shared_ptr<app::App> app, Clock clock, Zone zone);
void spawn_checked_run(boost::asio::any_io_executor ex, const std::shared_ptr<app::App>& app,
                       const mg_proto::schedule::Schedule& schedule);
// The run's chat, or none when the check skipped it.
boost::asio::awaitable<std::optional<mg_proto::domain::AgentSession>> run_now(app::App& app, std::string id,
                                                                               bool skip_check);
// Runs the schedule's check and records its outcome; a check that cannot start is a failure.
struct Verdict {
    mg_proto::schedule::ScheduleCheckOutcome outcome;
    std::string output; // stdout, for a check that ran
};
boost::asio::awaitable<Verdict> check(app::App& app, mg_proto::schedule::Schedule schedule);

} // namespace mgd::schedules
