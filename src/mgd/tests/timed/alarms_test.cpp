// The agent's cron and wake-up tool calls as the tracker turns them into alarm changes, and the
// alarm list those changes keep sorted.
#include <gtest/gtest.h>

#include "mgd/agents/alarms/alarms.hpp"
#include "mgd/agents/alarms/calls.hpp"

namespace {

namespace alarms = mgd::agents::alarms;
namespace dom = mg_proto::domain;
namespace json = mg_proto::json;

// A fixed present in milliseconds, so that expected times are exact: 1'800'000'300'000 is five
// minutes later.
constexpr std::int64_t alarms_now = 1'800'000'000'000;

// A tool_call that names the tool, then its completion with the response and the result text.
std::optional<alarms::AlarmChange> call(alarms::AlarmCalls& calls, const std::string& tool, const std::string& input,
                                        const std::string& response, const std::string& text = "",
                                        const std::string& status = "completed", const std::string& id = "t1") {
    // `input` and `response` are spliced in as raw JSON, so callers pass "null" for a JSON null
    // and must pass valid JSON. Only `text` is escaped.
    auto start = json::parse(R"({"sessionUpdate":"tool_call","toolCallId":")" + id + R"(","status":"pending",)" +
                             R"("rawInput":)" + input + R"(,"_meta":{"claudeCode":{"toolName":")" + tool + R"("}}})");
    // The start yields no change; the tracker just remembers the call.
    EXPECT_FALSE(calls.on_update(start, alarms_now));
    // The completion names neither the tool nor its input, so the tracker has to find both by
    // toolCallId. Calls made on one tracker therefore use different ids when they should stay
    // apart.
    auto end = json::parse(R"({"sessionUpdate":"tool_call_update","toolCallId":")" + id + R"(","status":")" + status +
                           R"(","content":[{"type":"content","content":{"type":"text","text":)" +
                           json::to_text(json::Value(text)) + R"(}}],"_meta":{"claudeCode":{"toolResponse":)" +
                           response + "}}}");
    return calls.on_update(end, alarms_now);
}

TEST(AlarmCalls, CronCreateMakesACronAlarm) {
    alarms::AlarmCalls calls;
    auto c = call(calls, "CronCreate", R"({"cron":"*/5 * * * *","prompt":"check the build"})",
                  R"({"id":"job-1","nextFireAt":1800000300000,"humanSchedule":"every 5 minutes"})",
                  "Scheduled. Auto-expires after 3 days.");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, alarms::AlarmChange::Kind::Set);
    const auto& a = c->alarm;
    EXPECT_EQ(a.id, "job-1");
    EXPECT_EQ(a.kind, dom::AlarmKind::Cron);
    EXPECT_EQ(a.prompt, "check the build");
    EXPECT_EQ(a.cron, "*/5 * * * *");
    EXPECT_EQ(a.schedule, "every 5 minutes");
    // The input says nothing of recurring or durable: a cron job recurs unless told otherwise, and
    // is durable only on request.
    EXPECT_TRUE(a.recurring);
    EXPECT_FALSE(a.durable);
    EXPECT_EQ(a.nextFireAt, 1'800'000'300'000);
    // The expiry is read from the result text and counted from the time of the update: 3 days are
    // 259'200'000 ms.
    EXPECT_EQ(a.expiresAt, alarms_now + 3 * 86'400'000LL);
    EXPECT_TRUE(a.heldByAgent);
}

TEST(AlarmCalls, CronCreateEdgeCases) {
    struct Case {
        const char* name;
        const char* input;
        const char* response;
        const char* text;
        bool made;
        // Offset from `alarms_now` in milliseconds; empty means the alarm has no expiry at all.
        std::optional<std::int64_t> expires_in;
    };
    // An alarm needs an id and a time, the latter from the response or else from the expression. A
    // recurring job without a readable expiry gets seven days, and a one-time job gets none even
    // when the text names one.
    const Case cases[] = {
        {"no expiry text: a week", R"({"cron":"0 9 * * *"})", R"({"id":"a","nextFireAt":5})", "", true,
         7 * 86'400'000LL},
        {"not recurring: no expiry", R"({"cron":"0 9 * * *","recurring":false})", R"({"id":"a","nextFireAt":5})",
         "Auto-expires after 3 days", true, std::nullopt},
        {"no id", R"({"cron":"0 9 * * *"})", R"({"nextFireAt":5})", "", false, std::nullopt},
        {"a cron that does not read and no time", R"({"cron":"not cron"})", R"({"id":"a"})", "", false, std::nullopt},
        {"the time from the expression", R"({"cron":"0 9 * * *"})", R"({"id":"a"})", "", true, 7 * 86'400'000LL},
        {"expiry that is no number", R"({"cron":"0 9 * * *"})", R"({"id":"a","nextFireAt":5})",
         "Auto-expires after three days", true, 7 * 86'400'000LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alarms::AlarmCalls calls;
        auto change = call(calls, "CronCreate", c.input, c.response, c.text);
        // Fatal on a mismatch, since the checks below read through the optional.
        ASSERT_EQ(change.has_value(), c.made);
        if (!change)
            continue;
        if (c.expires_in)
            EXPECT_EQ(change->alarm.expiresAt, alarms_now + *c.expires_in);
        else
            EXPECT_FALSE(change->alarm.expiresAt);
        // A loose check that suits both sources: the literal 5 from the responses and the time
        // worked out from "0 9 * * *".
        EXPECT_GT(change->alarm.nextFireAt, 0);
    }
}

TEST(AlarmCalls, ScheduleWakeupTakesItsTimeFromTheResponseTheTextOrTheBoundedDelay) {
    struct Case {
        const char* name;
        const char* input;
        const char* response;
        const char* text;
        // Empty means that no change may come back, so it also serves as the expected outcome.
        std::optional<std::int64_t> due;
    };
    // The delay is held between 60 and 3600 seconds: 10 becomes 60, 7200 becomes 3600. Converting
    // 1e300 straight to a 64-bit integer would be undefined behaviour, so the bound has to come
    // before the conversion.
    const Case cases[] = {
        {"10 s is raised to a minute", R"({"delaySeconds":10,"prompt":"p"})", "null", "", alarms_now + 60'000},
        {"2 hours is cut to one", R"({"delaySeconds":7200})", "null", "", alarms_now + 3'600'000},
        {"the result text wins", R"({"delaySeconds":600})", "null", "Wake-up scheduled (in 90s)", alarms_now + 90'000},
        {"the response wins", R"({"delaySeconds":600})", R"({"scheduledFor":1800000001234})",
         "Wake-up scheduled (in 90s)", 1'800'000'001'234},
        {"nothing to go by", R"({"prompt":"p"})", "null", "", std::nullopt},
        {"a huge delay is cut to an hour", R"({"delaySeconds":1e300})", "null", "", alarms_now + 3'600'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alarms::AlarmCalls calls;
        auto change = call(calls, "ScheduleWakeup", c.input, c.response, c.text);
        ASSERT_EQ(change.has_value(), c.due.has_value());
        if (!change)
            continue;
        // Wake-ups share one fixed id. As setting replaces by id, a chat holds at most one, and a
        // new wake-up takes the place of the old.
        EXPECT_EQ(change->alarm.id, "wakeup");
        EXPECT_EQ(change->alarm.kind, dom::AlarmKind::Wakeup);
        EXPECT_FALSE(change->alarm.durable);
        EXPECT_EQ(change->alarm.nextFireAt, *c.due);
    }
    // A fresh tracker that has seen no wake-up still reports the removal: stopping does not depend
    // on what was set through it before.
    alarms::AlarmCalls calls;
    auto stop = call(calls, "ScheduleWakeup", R"({"stop":true})", "null");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->kind, alarms::AlarmChange::Kind::Remove);
    EXPECT_EQ(stop->alarm_id, "wakeup");
}

// Agents send these numbers: a time the host could not add to or convert is refused, with the
// reason for the call's result, and nothing is set.
TEST(AlarmCalls, TimesPastWhatTheHostKeepsAreRefusedWithTheirReason) {
    struct Case {
        const char* tool;
        const char* input;
        const char* response;
        const char* text;
        const char* refusal;
    };
    // The largest 64-bit value overflows once the present is added or once seconds or days become
    // milliseconds. The valid delaySeconds of 600 is no fallback here: an out-of-range time from a
    // preferred source refuses the whole call, whereas a huge delay is only cut.
    const Case cases[] = {
        {"ScheduleWakeup", R"({"delaySeconds":600})", R"({"scheduledFor":9223372036854775807})", "",
         "scheduledFor 9223372036854775807 lies out of range"},
        {"ScheduleWakeup", R"({"delaySeconds":600})", R"({"scheduledFor":-9223372036854775807})", "",
         "scheduledFor -9223372036854775807 lies out of range"},
        {"ScheduleWakeup", R"({"delaySeconds":600})", "null", "Wake-up scheduled (in 9223372036854775807s)",
         "a wake-up in 9223372036854775807 seconds lies out of range"},
        {"ScheduleWakeup", R"({"delaySeconds":600})", "null", "Wake-up scheduled (in -9223372036854775807s)",
         "a wake-up in -9223372036854775807 seconds lies out of range"},
        {"CronCreate", R"({"cron":"*/5 * * * *"})", R"({"id":"c1","nextFireAt":9223372036854775807})", "",
         "nextFireAt 9223372036854775807 lies out of range"},
        {"CronCreate", R"({"cron":"*/5 * * * *"})", R"({"id":"c1"})", "Auto-expires after 9223372036854775807 days",
         "an expiry after 9223372036854775807 days lies out of range"},
        {"CronCreate", R"({"cron":"*/5 * * * *"})", R"({"id":"c1"})", "Auto-expires after -9223372036854775807 days",
         "an expiry after -9223372036854775807 days lies out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        alarms::AlarmCalls calls;
        auto change = call(calls, c.tool, c.input, c.response, c.text);
        // A refusal is a change of its own kind and not an empty result, so the caller can tell it
        // from a call that is not watched.
        ASSERT_TRUE(change);
        EXPECT_EQ(change->kind, alarms::AlarmChange::Kind::Refuse);
        EXPECT_EQ(change->refusal, c.refusal);
    }
    // The wrapper adds the closing full stop, so the reasons themselves carry none.
    EXPECT_EQ(alarms::refusal_text("x lies out of range"), "The host set no alarm for this call: x lies out of range.");
}

TEST(AlarmCalls, CronDeleteRemovesAndAFailedOneKeeps) {
    alarms::AlarmCalls calls;
    auto removed = call(calls, "CronDelete", R"({"id":"job-1"})", R"({"id":"job-1"})");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->kind, alarms::AlarmChange::Kind::Remove);
    EXPECT_EQ(removed->alarm_id, "job-1");
    // A failed deletion must be reported and not ignored: applying Keep clears the cancelling
    // mark, as the list test below shows, and the alarm can then be cancelled again.
    auto kept = call(calls, "CronDelete", R"({"id":"job-2"})", "null", "", "failed", "t2");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->kind, alarms::AlarmChange::Kind::Keep);
    EXPECT_EQ(kept->alarm_id, "job-2");
    // Other tools and calls never named are not watched.
    EXPECT_FALSE(call(calls, "Bash", R"({"command":"ls"})", "null", "", "completed", "t3"));
    EXPECT_FALSE(calls.on_update(json::parse(R"({"toolCallId":"t9","status":"completed"})"), alarms_now));
}

TEST(AlarmList, SettingReplacesByIdAndKeepsTheListSortedStably) {
    std::vector<dom::AgentAlarm> list;
    // Goes through `apply` as a tracker's change would, with the id given both in the change and
    // in the alarm.
    auto set = [&](std::string id, std::int64_t at) {
        dom::AgentAlarm a;
        a.id = std::move(id);
        a.nextFireAt = at;
        alarms::apply(list, {alarms::AlarmChange::Kind::Set, a.id, a});
    };
    set("a", 30);
    set("b", 10);
    set("c", 30);
    set("a", 20);
    set("d", 30);
    std::vector<std::string> ids;
    for (const auto& a : list)
        ids.push_back(a.id);
    // Moving "a" from 30 to 20 replaces its entry, giving b 10, a 20, c 30, and "d" then lands
    // after "c", which has the same time. An appended duplicate would give five entries, and an
    // unstable sort could swap c and d.
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a", "c", "d"}));
    list[2].cancelling = true;
    // Index 2 is "c" in the order just checked. Keep touches only the mark; the empty alarm passed
    // along does not overwrite the entry.
    alarms::apply(list, {alarms::AlarmChange::Kind::Keep, "c", {}});
    EXPECT_FALSE(list[2].cancelling);
    alarms::apply(list, {alarms::AlarmChange::Kind::Remove, "a", {}});
    EXPECT_EQ(list.size(), 3u);
}

} // namespace
