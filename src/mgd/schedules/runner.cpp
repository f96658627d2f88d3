#include "mgd/schedules/runner.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/schedule_checks/checks.hpp"
#include "mgd/schedules/log.hpp"
#include "mgd/schedules/operations.hpp"
#include "mgd/schedules/start.hpp"

namespace mgd::schedules {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using store::Table;

namespace {

bool busy(dom::AgentActivity a) { return a == dom::AgentActivity::Working || a == dom::AgentActivity::NeedsInput; }

// The wait until the earliest due time, between 0 and the longest sleep.
std::int64_t wait_ms(app::App& app) {
    std::optional<std::int64_t> earliest;
    for (const auto& s : list(app))
        if (s.nextRunAt)
            earliest = earliest ? std::min(*earliest, *s.nextRunAt) : *s.nextRunAt;
    if (!earliest)
        return longest_sleep_ms;
    return std::clamp<std::int64_t>(*earliest - store::now(), 0, longest_sleep_ms);
}

} // namespace

asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    const Clock clock = store::now;
    for (;;) {
        std::int64_t wait = longest_sleep_ms;
        try {
            co_await run_due(app, clock, host_zone());
            wait = wait_ms(*app);
        } catch (const std::exception& e) {
            log()->error("running schedules failed error={}", e.what());
            wait = longest_sleep_ms;
        }
        co_await app->schedule_wakeup.wait_for(std::chrono::milliseconds(wait));
    }
}

asio::awaitable<void> run_due(std::shared_ptr<app::App> app, Clock clock, Zone zone) {
    auto now = clock();
    for (const auto& schedule : list(*app)) {
        if (!schedule.nextRunAt || *schedule.nextRunAt > now)
            continue;
        const auto& name = schedule.settings.name;
        bool go = true;
        if (!starts_due_run(zone, schedule.settings.frequency, *schedule.nextRunAt, now)) {
            log()->info("skipping run: overdue outside its window schedule={}", name);
            go = false;
        }
        if (go && schedule.lastRunSessionId) {
            auto chat = app->store.get<dom::AgentSession>(Table::Sessions, *schedule.lastRunSessionId);
            if (chat && busy(chat->activity)) {
                log()->info("skipping run: the previous run is still busy schedule={}", name);
                go = false;
            }
        }
        if (go) {
            if (schedule.settings.check) {
                spawn_checked_run(co_await asio::this_coro::executor, app, schedule);
            } else {
                try {
                    co_await start(*app, schedule.id, std::nullopt);
                } catch (const std::exception&) {
                    // start has logged and recorded it; a start the stop cut is still due at
                    // the next start of the daemon, as its window allows
                    if (host_stopping(*app))
                        co_return;
                }
            }
        }
        // Always past the pass's clock, so one due time never starts two runs. The next time is
        // worked out inside the locked edit from the stored settings, so an update made while
        // the run started is not overwritten.
        auto now2 = clock();
        edit(*app, schedule.id, [&](sch::Schedule& s) {
            if (s.settings.enabled)
                s.nextRunAt = next_run(zone, s.settings.frequency, now2);
        });
    }
}

void spawn_checked_run(asio::any_io_executor ex, const std::shared_ptr<app::App>& app, const sch::Schedule& schedule) {
    {
        std::lock_guard lock(app->schedule_checks.mutex);
        if (!app->schedule_checks.ids.insert(schedule.id).second) {
            log()->info("skipping run: the previous check is still running schedule={}", schedule.settings.name);
            return;
        }
    }
    auto task = [](std::shared_ptr<app::App> a, std::string id) -> asio::awaitable<void> {
        try {
            co_await run_now(*a, id, false);
        } catch (const std::exception&) {
            // check and start log their own failures
        }
        std::lock_guard lock(a->schedule_checks.mutex);
        a->schedule_checks.ids.erase(id);
    };
    asio::co_spawn(ex, task(app, schedule.id), asio::detached);
}

asio::awaitable<std::optional<dom::AgentSession>> run_now(app::App& app, std::string id, bool skip_check) {
    auto schedule = app.store.require<sch::Schedule>(Table::Schedules, id);
    ensure_active(schedule);
    if (skip_check || !schedule.settings.check)
        co_return co_await start(app, id, std::nullopt);
    auto verdict = co_await check(app, schedule);
    if (std::holds_alternative<sch::CheckSkipped>(verdict.outcome))
        co_return std::nullopt;
    if (const auto* failed = std::get_if<sch::CheckFailed>(&verdict.outcome)) {
        log()->info("skipping run: its check failed schedule={} stderr={}", schedule.settings.name, failed->stderr_);
        throw std::runtime_error(schedule_checks::failure_text(failed->exitCode, failed->timedOut, failed->stderr_));
    }
    co_return co_await start(app, id, std::move(verdict.output));
}

asio::awaitable<Verdict> check(app::App& app, sch::Schedule schedule) {
    auto state = app.paths.schedule_state(schedule.id);
    std::filesystem::create_directories(state);
    sch::ScheduleCheckReport report;
    std::string started_error;
    bool started = true;
    try {
        report = co_await schedule_checks::run(app, schedule.id, schedule.settings, state);
    } catch (const std::exception& e) {
        started = false;
        started_error = e.what();
    }
    if (!started) {
        report = {};
        report.stderr_ = started_error;
    }
    if (!report.stderr_.empty())
        log()->debug("check stderr schedule={} stderr={}", schedule.settings.name, report.stderr_);
    auto outcome = schedule_checks::outcome(report);
    auto now = store::now();
    edit(app, schedule.id, [&](sch::Schedule& s) {
        s.lastCheck = sch::ScheduleCheckResult{now, outcome};
        s.checkFailureUnseen = std::holds_alternative<sch::CheckFailed>(outcome);
    });
    co_return Verdict{std::move(outcome), std::move(report.stdout_)};
}

} // namespace mgd::schedules
