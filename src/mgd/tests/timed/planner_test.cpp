// One planner pass over a snapshot: the idle threshold, the cap on awake agents, the chats that
// never sleep, viewed chats that wake, and usage-limit retries that are due.
#include <gtest/gtest.h>

#include <limits>

#include "mgd/agents/limit_retry.hpp"
#include "mgd/agents/sleep/planner.hpp"

namespace {

namespace sleep = mgd::agents::sleep;
namespace dom = mg_proto::domain;

// The snapshot carries its own clock, in milliseconds, so these tests fix one moment and write
// idle times, alarms and resets as offsets from it.
constexpr std::int64_t planned_at = 10'000'000'000;
constexpr std::int64_t minute = 60'000;

// A chat last active `idle_for` milliseconds before the planned moment. The rest keeps its
// defaults, so a test sets just the state it is about; 0 means active right now.
dom::AgentSession idle_chat(std::string id, std::int64_t idle_for) {
    dom::AgentSession c;
    c.id = std::move(id);
    c.lastActivityAt = planned_at - idle_for;
    return c;
}

// Chats passed in here count as awake. A test that wants sleeping chats passes an empty list and
// fills `s.chats` afterwards, which leaves `s.awake` empty.
sleep::Snapshot snapshot(std::vector<dom::AgentSession> chats) {
    sleep::Snapshot s;
    s.now = planned_at;
    // The ids are read before the move below empties `chats`.
    for (const auto& c : chats)
        s.awake.insert(c.id);
    s.chats = std::move(chats);
    return s;
}

// The threshold is inclusive: 30 minutes idle sleeps at once. The chat at 29 minutes reaches it in
// one more, so the next pass is due a minute from now.
TEST(Planner, TheDefaultThresholdSleepsHalfAnHourIdleAndLooksAgainForTheRest) {
    auto s = snapshot({idle_chat("old", 30 * minute), idle_chat("recent", 29 * minute)});
    auto p = sleep::plan(s);
    EXPECT_EQ(p.sleep, std::vector<std::string>{"old"});
    EXPECT_EQ(p.next, planned_at + minute);
}

TEST(Planner, TheCapSleepsTheOldestFirstButNeverABusyViewedOrUnresumableChat) {
    // Three agents are awake and the cap is 1, so two must go: "b" (3 minutes idle), then "c" (2).
    // None is near the idle threshold, so the cap alone picks them, and the result keeps that
    // order.
    auto s = snapshot({idle_chat("a", 1 * minute), idle_chat("b", 3 * minute), idle_chat("c", 2 * minute)});
    s.settings_stored = true;
    s.settings.maxAwakeAgents = 1;
    auto p = sleep::plan(s);
    EXPECT_EQ(p.sleep, (std::vector<std::string>{"b", "c"}));

    // These five have been idle for 50 minutes, well past the half hour that put "old" to sleep
    // above. Each stays awake for a reason of its own: a running turn, a queued prompt, a viewer,
    // an agent that cannot resume, or orchestration.
    auto busy = idle_chat("busy", 50 * minute);
    busy.activity = dom::AgentActivity::Working;
    auto queued = idle_chat("queued", 50 * minute);
    queued.queuedPrompts.push_back({"q", {}});
    s = snapshot({busy, queued, idle_chat("viewed", 50 * minute), idle_chat("unresumable", 50 * minute),
                  idle_chat("orchestrating", 50 * minute)});
    s.settings.maxAwakeAgents = 0;
    s.viewed = {"viewed"};
    s.unresumable = {"unresumable"};
    s.orchestrating = {"orchestrating"};
    EXPECT_TRUE(sleep::plan(s).sleep.empty());
}

TEST(Planner, ViewedSleepingChatsWakeUnlessTheyFailed) {
    // The empty snapshot makes both chats sleeping ones. Both are viewed, so the error state alone
    // keeps "failed" from being started again.
    auto s = snapshot({});
    auto failed = idle_chat("failed", 0);
    failed.activity = dom::AgentActivity::Error;
    s.chats = {idle_chat("asleep", 0), failed};
    s.viewed = {"asleep", "failed"};
    EXPECT_EQ(sleep::plan(s).wake, std::vector<std::string>{"asleep"});
}

TEST(Planner, ARetryIsDueAtTheResetPlusTheMarginUnlessDisabledOrTheChatWorks) {
    // The margin is read rather than written out, so the expected moments follow whatever value is
    // in force.
    auto margin = mgd::agents::limit_retry::margin_ms();
    auto waiting = idle_chat("waiting", 0);
    // Reset plus margin is exactly now, which already counts as due.
    waiting.limitRetry = dom::LimitRetry{planned_at - margin, true};
    auto later = idle_chat("later", 0);
    later.limitRetry = dom::LimitRetry{planned_at + minute, true};
    auto off = idle_chat("off", 0);
    off.limitRetry = dom::LimitRetry{planned_at - 5 * minute, false};
    auto working = idle_chat("working", 0);
    working.limitRetry = dom::LimitRetry{planned_at - 5 * minute, true};
    working.activity = dom::AgentActivity::Working;
    auto s = snapshot({});
    s.chats = {waiting, later, off, working};
    auto p = sleep::plan(s);
    EXPECT_EQ(p.retry, std::vector<std::string>{"waiting"});
    // Only "later" sets the next pass, at its reset plus the margin. The disabled retry and the
    // one in a working chat are long past their resets, yet they neither fire nor ask for another
    // look.
    EXPECT_EQ(p.next, planned_at + minute + margin);
}

// Giving a cron makes the alarm a recurring one; leaving it out makes a one-off wakeup. The agent
// holds it by default, so a test of the host's own alarms must clear `heldByAgent`.
dom::AgentAlarm alarm(std::string id, std::int64_t at, bool durable, std::optional<std::string> cron = {}) {
    dom::AgentAlarm a;
    a.id = std::move(id);
    a.kind = cron ? dom::AlarmKind::Cron : dom::AlarmKind::Wakeup;
    a.cron = std::move(cron);
    a.recurring = a.cron.has_value();
    a.durable = durable;
    a.nextFireAt = at;
    a.heldByAgent = true;
    return a;
}

// A durable alarm is the agent's own: the host keeps it awake from a minute before its time
// until a tenth of the gap to the next time later (at most 15 minutes), then moves it on.
TEST(Planner, ADurableAlarmKeepsItsAgentAwakeAroundItsTime) {
    struct Case {
        const char* name;
        std::optional<std::string> cron;
        std::int64_t fire_in; // nextFireAt - planned_at
        bool kept;
        bool advanced;
        std::optional<std::int64_t> next; // relative to planned_at
    };
    // A daily gap has a tenth of 144 minutes, cut to 15; five minutes give 30 seconds; a one-off
    // has no next time and so no grace. The end of the window is exclusive: 29 seconds past is
    // kept, 30 is moved on. `next` is the window's next edge: two minutes ahead, it opens in one
    // minute; one minute ahead, it is already open and closes in 1 + 15.
    const Case cases[] = {
        {"daily, exactly a minute ahead", "0 9 * * *", minute, true, false, minute + 15 * minute},
        {"daily, two minutes ahead", "0 9 * * *", 2 * minute, false, false, minute},
        {"daily, 14 minutes past", "0 9 * * *", -14 * minute, true, false, minute},
        {"daily, 15 minutes past", "0 9 * * *", -15 * minute, false, true, std::nullopt},
        {"every 5 minutes, 29 s past", "*/5 * * * *", -29'000, true, false, 1'000},
        {"every 5 minutes, 30 s past", "*/5 * * * *", -30'000, false, true, std::nullopt},
        {"one-off, 1 ms ahead", std::nullopt, 1, true, false, 1},
        {"one-off, at its time", std::nullopt, 0, false, true, std::nullopt},
    };
    // Cron runs in the host's zone; in UTC a day is always 24 hours.
    ::setenv("TZ", "UTC", 1);
    // Midnight UTC of the planned day plus nine hours. Both cron patterns in the table name this
    // moment, so it is a true firing time for either.
    const std::int64_t nine = (planned_at / 86'400'000) * 86'400'000 + 9 * 60 * minute;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = snapshot({});
        // The clock moves and the alarm stays, since the alarm has to sit on a time of its cron.
        // With `fire_in` at -14 minutes, now is 09:14.
        s.now = nine - c.fire_in;
        auto owner = idle_chat("owner", 0);
        owner.alarms = {alarm("job", nine, true, c.cron)};
        s.chats = {owner};
        auto p = sleep::plan(s);
        EXPECT_EQ(p.keep_awake.contains("owner"), c.kept);
        // The owner is not awake in this snapshot, so keeping it awake also means waking it.
        EXPECT_EQ(p.wake == std::vector<std::string>{"owner"}, c.kept);
        EXPECT_EQ(p.advance.size(), c.advanced ? 1u : 0u);
        // The agent rings its durable alarms itself; the host firing one too would prompt the chat
        // twice.
        EXPECT_TRUE(p.fire.empty());
        if (c.next)
            EXPECT_EQ(p.next, s.now + *c.next);
        else
            EXPECT_FALSE(p.next);
    }
    ::unsetenv("TZ");
}

TEST(Planner, AHostAlarmFiresWhenDueUnlessTheAgentHoldsItOrTheChatWorks) {
    auto host = idle_chat("host", 0);
    // Due exactly now and not held by the agent: the one alarm here that the host fires.
    auto h = alarm("wakeup", planned_at, false);
    h.heldByAgent = false;
    host.alarms = {h};
    auto held = idle_chat("held", 0);
    // Past due but held by the agent, so it is moved on instead of fired.
    held.alarms = {alarm("wakeup", planned_at - 1, false)};
    auto working = idle_chat("working", 0);
    working.activity = dom::AgentActivity::Working;
    // The same due alarm in a working chat is left alone, neither fired nor moved on, so it is
    // still there for a later pass.
    working.alarms = {h};
    auto later = idle_chat("later", 0);
    auto l = h;
    l.nextFireAt = planned_at + minute;
    later.alarms = {l};
    auto expired = idle_chat("expired", 0);
    auto e = l;
    // An expiry equal to now has already passed. The alarm is moved on although its own time is
    // still a minute away.
    e.expiresAt = planned_at;
    expired.alarms = {e};
    auto s = snapshot({});
    s.chats = {host, held, working, later, expired};
    auto p = sleep::plan(s);
    EXPECT_EQ(p.fire, (std::vector<sleep::AlarmRef>{{"host", "wakeup"}}));
    EXPECT_EQ(p.advance, (std::vector<sleep::AlarmRef>{{"held", "wakeup"}, {"expired", "wakeup"}}));
    EXPECT_EQ(p.next, planned_at + minute);
}

TEST(Planner, AnAlarmWhoseCronNoLongerReadsIsSetAsideAndTheOthersGoOn) {
    auto bad = idle_chat("bad", 0);
    // Minute 61 does not exist, so the first cron cannot be read. The second alarm belongs to the
    // same chat, which shows that one bad alarm does not stop the pass over its neighbours.
    bad.alarms = {alarm("broken", planned_at + 2 * minute, true, "61 * * * *"), alarm("fine", planned_at - 1, false)};
    auto s = snapshot({});
    s.chats = {bad};
    auto p = sleep::plan(s);
    ASSERT_EQ(p.broken.size(), 1u);
    EXPECT_EQ(p.broken[0].first, (sleep::AlarmRef{"bad", "broken"}));
    EXPECT_EQ(p.advance, (std::vector<sleep::AlarmRef>{{"bad", "fine"}}));
}

// Times near the limits of the clock's numbers (stored by an agent before they were refused) are
// set aside like a broken alarm, never added to.
TEST(Planner, AlarmTimesOutOfRangeAreSetAsideWithoutOverflow) {
    constexpr auto low = std::numeric_limits<std::int64_t>::min();
    constexpr auto high = std::numeric_limits<std::int64_t>::max();
    auto owner = idle_chat("owner", 0);
    // Taking the minute's lead from the lowest value or adding a grace to the highest would
    // overflow, so the range check has to come before any arithmetic, for durable alarms and
    // others alike.
    owner.alarms = {alarm("low", low, true), alarm("high", high, true, "*/5 * * * *"), alarm("host-low", low, false),
                    alarm("fine", planned_at + minute, false)};
    auto expiring = alarm("expiring", planned_at + minute, false);
    // The firing time is fine here; an expiry out of range is enough to set the alarm aside.
    expiring.expiresAt = high;
    owner.alarms.push_back(expiring);
    auto s = snapshot({});
    s.chats = {owner};
    auto p = sleep::plan(s);
    std::vector<std::string> broken;
    for (const auto& [ref, why] : p.broken) {
        broken.push_back(ref.second);
        EXPECT_EQ(why, "its time lies out of range");
    }
    EXPECT_EQ(broken, (std::vector<std::string>{"low", "high", "host-low", "expiring"}));
    EXPECT_TRUE(p.advance.empty());
    EXPECT_EQ(p.next, planned_at + minute);
}

// A threshold stored before it was bounded counts as the bound: never a negative one that sleeps
// every idle agent at once, never a sum that overflows.
TEST(Planner, AStoredIdleThresholdPastItsBoundCountsAsThirtyDays) {
    // The first value overflows once turned into milliseconds; the second becomes -1 when read as
    // a signed number.
    for (std::uint64_t secs : {9'223'372'036'854'775'807ull, 18'446'744'073'709'551'615ull}) {
        SCOPED_TRACE(secs);
        auto s = snapshot({idle_chat("idle", 60 * minute)});
        s.settings_stored = true;
        s.settings.sleepAfterSecs = secs;
        auto p = sleep::plan(s);
        EXPECT_TRUE(p.sleep.empty());
        // Thirty days from the last activity, not from now: 43,200 minutes less the 60 already
        // idle. An hour idle would have passed the default half hour, so falling back to that
        // would also fail here.
        EXPECT_EQ(p.next, planned_at - 60 * minute + 30 * 24 * 60 * minute);
    }
}

TEST(Planner, AChatKeptAwakeForAnAlarmIsNotPutToSleep) {
    auto s = snapshot({idle_chat("kept", 50 * minute), idle_chat("other", 50 * minute)});
    // Thirty seconds ahead lies inside the minute's lead, so the alarm outweighs 50 minutes of
    // idleness. "other" is equally idle and shows that the threshold does apply.
    s.chats[0].alarms = {alarm("job", planned_at + 30'000, true)};
    auto p = sleep::plan(s);
    EXPECT_EQ(p.sleep, std::vector<std::string>{"other"});
}

TEST(Planner, HeldReportsAreDeliveredAtTheirResetPlusTheMargin) {
    auto margin = mgd::agents::limit_retry::margin_ms();
    auto s = snapshot({});
    s.chats = {idle_chat("due", 0), idle_chat("later", 0)};
    // Each entry pairs a chat with the reset its reports wait for. These chats have no retry of
    // their own, so delivery depends on `held` alone.
    s.held = {{"due", planned_at - margin}, {"later", planned_at + minute}};
    auto p = sleep::plan(s);
    EXPECT_EQ(p.deliver, std::vector<std::string>{"due"});
    EXPECT_EQ(p.next, planned_at + minute + margin);
}

// Resets come from agents: one at the end of the range must not wrap round to "long past" once
// the margin is added, for a retry as for held reports.
TEST(Planner, AResetAtTheEndOfTheRangeIsNeverDue) {
    constexpr auto last = std::numeric_limits<std::int64_t>::max();
    auto waiting = idle_chat("waiting", 0);
    waiting.limitRetry = dom::LimitRetry{last, true};
    auto s = snapshot({});
    s.chats = {waiting, idle_chat("holding", 0)};
    s.held = {{"holding", last}};
    auto p = sleep::plan(s);
    EXPECT_TRUE(p.retry.empty());
    EXPECT_TRUE(p.deliver.empty());
    // The sum stops at the largest value instead of wrapping to a negative time, so the plan still
    // names a next pass.
    EXPECT_EQ(p.next, last);
}

} // namespace
