// The agent sleep planner over 1,000 stored chats: one plan over a snapshot with 10 agents awake,
// and one whole evaluation reading the real store; then the real daemon's start-up (to serving)
// with 1,000 stored chats of which 20 were interrupted, beside the same start-up with none.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "mg_proto/domain/session.hpp"
#include "mgd/agents/sleep/planner.hpp"
#include "mgd/app/app.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/support/mgd_process.hpp"

namespace {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace sleep = mgd::agents::sleep;
using Clock = std::chrono::steady_clock;
using mgd::store::Table;

// Both `fill` and the planner's snapshot use this count, so the store and the in-memory snapshot
// hold the same number of chats.
constexpr int chats = 1000;

// Builds chat `i` from its index alone, so every run gets the same mix relative to `now`. Chat 57,
// for example, was last active 7 minutes ago (57 % 50), sleeps and has no alarm.
dom::AgentSession chat(int i, std::int64_t now) {
    dom::AgentSession c;
    c.id = "chat-" + std::to_string(i);
    c.agentId = "nobody";
    c.title = "Chat " + std::to_string(i);
    c.createdAt = now - 86'400'000;
    c.lastActivityAt = now - (i % 50) * 60'000;
    // Chats 0 to 9 are awake; `main` puts the same ten ids into the snapshot's awake set, and the
    // two must agree.
    c.sleeping = i >= 10;
    if (i % 7 == 0) {
        dom::AgentAlarm a;
        a.id = "wakeup";
        // At least a minute ahead of `now`, so no alarm is due yet when the chat is built: chat 0
        // fires in 1 minute, chat 7 in 8.
        a.nextFireAt = now + (i + 1) * 60'000;
        c.alarms.push_back(a);
    }
    return c;
}

// Sorts its own copy and takes the middle element, index 2 of the five values both callers pass.
// `v` must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per call of `f`, the median of rounds of `n` calls.
template <class F>
double per_call_us(int n, F f) {
    std::vector<double> rounds;
    for (int r = 0; r < 5; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < n; ++i)
            f();
        rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / n);
    }
    return median(rounds);
}

void fill(const fs::path& data, int interrupted) {
    fs::create_directories(data);
    mgd::store::Store store(data / "mossygecko.sqlite");
    std::int64_t now = mgd::store::now();
    for (int i = 0; i < chats; ++i) {
        auto c = chat(i, now);
        // The first `interrupted` chats look cut off in mid-turn: still Working, with a journal
        // that holds a user prompt and no end of turn. With 20, chats 0 to 9 of them are awake and
        // 10 to 19 asleep.
        if (i < interrupted) {
            c.activity = dom::AgentActivity::Working;
            c.interruptedAt = now - 60'000;
        }
        store.put(Table::Sessions, c.id, c);
        if (i < interrupted)
            store.append_journal(c.id, now - 60'000, dom::journal::UserPrompt{{dom::prompt::Text{"go"}}});
    }
}

// Milliseconds from the daemon's start until it serves, the median of 5 starts on copies of
// the same data folder.
double startup_ms(const fs::path& root, int interrupted) {
    fs::path seed = root / ("seed-" + std::to_string(interrupted));
    fill(seed, interrupted);
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        fs::path data = root / ("data-" + std::to_string(interrupted) + "-" + std::to_string(r));
        // Each start gets its own copy, so none begins from what an earlier daemon wrote. `fill`
        // has closed its store by now, and the copying stays outside the timed part.
        fs::copy(seed, data, fs::copy_options::recursive);
        auto t0 = Clock::now();
        mgd::testing::MgdProcess daemon(data, mgd::testing::serve_args, root, "mgd",
                                        {"HOME=" + (root / "home").string()});
        if (!mgd::testing::wait_until_serving(daemon))
            throw std::runtime_error("mgd did not start: " + daemon.err());
        // Taken while the daemon still runs; its shutdown, at the end of this iteration, is not
        // counted.
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return median(runs);
}

} // namespace

int main() {
    fs::path root = fs::temp_directory_path() / ("mgd-bench-sleep-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");

    sleep::Snapshot snapshot;
    snapshot.now = mgd::store::now();
    for (int i = 0; i < chats; ++i) {
        snapshot.chats.push_back(chat(i, snapshot.now));
        if (i < 10)
            snapshot.awake.insert(snapshot.chats.back().id);
    }
    snapshot.settings = dom::HostSettings::defaults();
    // Five rounds of 200 plans over one snapshot, built beforehand so that only planning is timed.
    double plan_us = per_call_us(200, [&] { (void)sleep::plan(snapshot); });

    double evaluate_us = 0;
    {
        fill(root / "app", 0);
        // The inner scope closes the app before the start-up runs begin and before the folder is
        // removed.
        auto app = mgd::app::App::open_at(mgd::core::paths::Paths{root / "app"}, mgd::core::RunArgs{});
        evaluate_us = per_call_us(20, [&] { (void)sleep::evaluate(*app); });
    }

    double with_none = startup_ms(root, 0);
    double with_interrupted = startup_ms(root, 20);
    fs::remove_all(root);

    std::printf("sleep_plan_1000_chats %.1f us\n", plan_us);
    std::printf("sleep_plan_per_100_chats %.2f us\n", plan_us / 10);
    std::printf("sleep_evaluate_1000_chats %.1f us\n", evaluate_us);
    std::printf("startup_1000_chats %.1f ms\n", with_none);
    std::printf("startup_1000_chats_20_interrupted %.1f ms\n", with_interrupted);
    std::printf("startup_interrupted_ratio %.2f\n", with_interrupted / with_none);
    return 0;
}
