// One planner pass over a snapshot: the idle threshold, the cap on awake agents, the chats that
// never sleep, viewed chats that wake, and usage-limit retries that are due.
#include <gtest/gtest.h>

#include "mgd/agents/limit_retry.hpp"
#include "mgd/agents/sleep/planner.hpp"

namespace {

namespace sleep = mgd::agents::sleep;
namespace dom = mg_proto::domain;

constexpr std::int64_t now = 10'000'000'000;
constexpr std::int64_t minute = 60'000;

dom::AgentSession chat(std::string id, std::int64_t idle_for) {
    dom::AgentSession c;
    c.id = std::move(id);
    c.lastActivityAt = now - idle_for;
    return c;
}

sleep::Snapshot snapshot(std::vector<dom::AgentSession> chats) {
    sleep::Snapshot s;
    s.now = now;
    for (const auto& c : chats)
        s.awake.insert(c.id);
    s.chats = std::move(chats);
    return s;
}

TEST(Planner, TheDefaultThresholdSleepsHalfAnHourIdleAndLooksAgainForTheRest) {
    auto s = snapshot({chat("old", 30 * minute), chat("recent", 29 * minute)});
    auto p = sleep::plan(s);
    EXPECT_EQ(p.sleep, std::vector<std::string>{"old"});
    EXPECT_EQ(p.next, now + minute);
}

TEST(Planner, TheCapSleepsTheOldestFirstButNeverABusyViewedOrUnresumableChat) {
    auto s = snapshot({chat("a", 1 * minute), chat("b", 3 * minute), chat("c", 2 * minute)});
    s.settings_stored = true;
    s.settings.maxAwakeAgents = 1;
    auto p = sleep::plan(s);
    EXPECT_EQ(p.sleep, (std::vector<std::string>{"b", "c"}));

    auto busy = chat("busy", 50 * minute);
    busy.activity = dom::AgentActivity::Working;
    auto queued = chat("queued", 50 * minute);
    queued.queuedPrompts.push_back({"q", {}});
    s = snapshot({busy, queued, chat("viewed", 50 * minute), chat("unresumable", 50 * minute),
                  chat("orchestrating", 50 * minute)});
    s.settings.maxAwakeAgents = 0;
    s.viewed = {"viewed"};
    s.unresumable = {"unresumable"};
    s.orchestrating = {"orchestrating"};
    EXPECT_TRUE(sleep::plan(s).sleep.empty());
}

TEST(Planner, ViewedSleepingChatsWakeUnlessTheyFailed) {
    auto s = snapshot({});
    auto failed = chat("failed", 0);
    failed.activity = dom::AgentActivity::Error;
    s.chats = {chat("asleep", 0), failed};
    s.viewed = {"asleep", "failed"};
    EXPECT_EQ(sleep::plan(s).wake, std::vector<std::string>{"asleep"});
}

TEST(Planner, ARetryIsDueAtTheResetPlusTheMarginUnlessDisabledOrTheChatWorks) {
    auto margin = mgd::agents::limit_retry::margin_ms();
    auto waiting = chat("waiting", 0);
    waiting.limitRetry = dom::LimitRetry{now - margin, true};
    auto later = chat("later", 0);
    later.limitRetry = dom::LimitRetry{now + minute, true};
    auto off = chat("off", 0);
    off.limitRetry = dom::LimitRetry{now - 5 * minute, false};
    auto working = chat("working", 0);
    working.limitRetry = dom::LimitRetry{now - 5 * minute, true};
    working.activity = dom::AgentActivity::Working;
    auto s = snapshot({});
    s.chats = {waiting, later, off, working};
    auto p = sleep::plan(s);
    EXPECT_EQ(p.retry, std::vector<std::string>{"waiting"});
    EXPECT_EQ(p.next, now + minute + margin);
}

} // namespace
