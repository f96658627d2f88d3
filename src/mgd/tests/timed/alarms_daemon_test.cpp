// Agent alarms against the real daemon and the scripted agent: tool calls become alarms on the
// chat, a due alarm prompts the sleeping agent, the user cancels them, and a durable cron job
// outlives a restart.
#include <gtest/gtest.h>

#include <csignal>

#include "fixture.hpp"

namespace mgd::chats_testing {
namespace {

// A turn in which the agent calls `tool` with `input` and it answers `response`.
json::Value tool_turn(const std::string& id, const std::string& tool, json::Value input, json::Value response,
                      const std::string& text = "") {
    // The opening update carries only the tool's name in its metadata; the response goes into the
    // closing one, as it would exist only once the tool has run.
    json::Value meta_start = json::Value::object(
        {{"claudeCode", json::Value::object({{"toolName", json::Value(tool)}})}});
    json::Value meta_end = json::Value::object(
        {{"claudeCode", json::Value::object({{"toolName", json::Value(tool)}, {"toolResponse", std::move(response)}})}});
    json::Value content = json::Value::array({json::Value::object(
        {{"type", json::Value("content")},
         {"content", json::Value::object({{"type", json::Value("text")}, {"text", json::Value(text)}})}})});
    // One turn is an array of two steps under the same toolCallId. The id is what ties the
    // completed response back to the rawInput, which the second step does not repeat.
    return json::Value::array(
        {json::Value::object({{"toolCall", json::Value::object({{"toolCallId", json::Value(id)},
                                                                 {"title", json::Value(tool)},
                                                                 {"status", json::Value("pending")},
                                                                 {"rawInput", std::move(input)},
                                                                 {"_meta", std::move(meta_start)}})}}),
         json::Value::object({{"toolUpdate", json::Value::object({{"toolCallId", json::Value(id)},
                                                                   {"status", json::Value("completed")},
                                                                   {"content", std::move(content)},
                                                                   {"_meta", std::move(meta_end)}})}})});
}

// The turns are moved out of the by-value vector into the JSON array. The initialize reply
// announces loadSession, and the wake-up test counts on it when it expects exactly one
// session/load.
std::string script(std::vector<json::Value> turns) {
    return json::to_text(json::Value::object(
        {{"initialize", json::parse(R"({"agentCapabilities": {"loadSession": true}})")},
         {"turns", json::Value(json::Array(std::make_move_iterator(turns.begin()), std::make_move_iterator(turns.end())))}}));
}

class Alarms : public Timed {};

TEST_F(Alarms, AWakeUpFallingDueWhileTheAgentSleepsPromptsIt) {
    // The agent sleeps a second after its turn; its wake-up comes some seconds later.
    settings([](dom::HostSettings& s) { s.sleepAfterSecs = 1; });
    // Eight seconds leaves room for the turn to end and for the one-second sleep to begin before
    // the alarm falls due, so it fires at a sleeping agent.
    std::int64_t due = now_ms() + 8'000;
    // The input asks for 60 seconds but the response names its own time. The response has to win,
    // or the alarm would come a minute from now instead of at `due`.
    agent(script({tool_turn("w1", "ScheduleWakeup", json::parse(R"({"delaySeconds": 60, "prompt": "look at CI"})"),
                            json::Value::object({{"scheduledFor", json::Value(due)}})),
                  json::parse(R"([{"text": "CI is green"}])")}));
    auto chat = create("scripted");
    prompt(chat.id, "wake me later");
    // The alarm exists only after the daemon has handled the tool's completion, so the stored chat
    // is polled rather than read once.
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).alarms.size() == 1; }));
    auto alarm = stored(chat.id).alarms.at(0);
    EXPECT_EQ(alarm.id, "wakeup");
    // Exact equality proves the time came from scheduledFor: a time worked out from delaySeconds
    // would be about 52 seconds later.
    EXPECT_EQ(alarm.nextFireAt, due);
    EXPECT_EQ(alarm.prompt, "look at CI");
    // The agent that wakes plays its script from the start.
    rescript(script({json::parse(R"([{"text": "CI is green"}])")}));
    // The new script has to be in place before the alarm wakes the agent, which would otherwise
    // play the ScheduleWakeup turn again. Sleep must be seen first, because the flag checked next
    // changes with it.
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).sleeping; }));
    // Asleep, the alarm is the host's to fire.
    EXPECT_FALSE(stored(chat.id).alarms.at(0).heldByAgent);

    ASSERT_TRUE(testing::eventually([&] { return has_text(journal(client, chat.id), "CI is green"); }));
    auto said = notices(journal(client, chat.id));
    EXPECT_NE(std::find(said.begin(), said.end(), "Scheduled wake-up"), said.end());
    // A fired wake-up leaves the list, but not necessarily before the agent's text reaches the
    // journal, hence another poll.
    EXPECT_TRUE(testing::eventually([&] { return stored(chat.id).alarms.empty(); }));
    auto prompts = agents["scripted"]->events("session/prompt");
    // One prompt is the user's and the other the host's. The second must carry the alarm's own
    // prompt, and the single session/load shows that the woken agent took up the existing session.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(json::to_text(prompts[1]).find("look at CI"), std::string::npos);
    EXPECT_EQ(agents["scripted"]->events("session/load").size(), 1u);
}

TEST_F(Alarms, CancellingAWakeUpRemovesItAndADurableCronJobAsksTheAgent) {
    // An hour ahead (3'600'000 ms), so the wake-up cannot fall due while the test is still
    // cancelling things.
    std::int64_t later = now_ms() + 3'600'000;
    // Two turns, one for each user prompt below. The cron response gives an id but no time, so the
    // next fire time has to come from the expression.
    agent(script({tool_turn("w1", "ScheduleWakeup", json::parse(R"({"prompt": "p"})"),
                            json::Value::object({{"scheduledFor", json::Value(later)}})),
                  tool_turn("c1", "CronCreate", json::parse(R"({"cron": "0 9 * * *", "prompt": "standup", "durable": true})"),
                            json::parse(R"({"id": "job-1"})"), "Auto-expires after 3 days")}));
    auto chat = create("scripted");
    prompt(chat.id, "wake me");
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).alarms.size() == 1; }));
    prompt(chat.id, "and a cron job");
    // Both conditions matter: the second alarm appears while its turn may still be running, and
    // the cancellations below start from an idle agent.
    ASSERT_TRUE(testing::eventually([&] {
        auto c = stored(chat.id);
        return c.alarms.size() == 2 && c.activity == dom::AgentActivity::Idle;
    }));
    auto alarms = stored(chat.id).alarms;
    // Looked up by id because the list is sorted by fire time and the order depends on the clock.
    // At 08:30 the 09:00 job precedes a wake-up due at 09:30; at 10:00 it follows one due at
    // 11:00.
    auto it = std::find_if(alarms.begin(), alarms.end(), [](const dom::AgentAlarm& a) { return a.id == "job-1"; });
    ASSERT_NE(it, alarms.end());
    auto job = *it;
    EXPECT_EQ(job.id, "job-1");
    EXPECT_TRUE(job.durable);
    EXPECT_EQ(job.cron, "0 9 * * *");

    // An unknown id is refused with a text that names the chat by its title, and both alarms stay.
    EXPECT_EQ(client.failure(Request::make<K::SessionAlarmCancel>(req::SessionAlarmCancel{chat.id, "nope"})),
              stored(chat.id).title + " has no alarm nope");
    // The agent counted on the wake-up: it is stopped, and a fresh one takes the next turn.
    rescript(script({tool_turn("d1", "CronDelete", json::parse(R"({"id": "job-1"})"), json::parse(R"({"id": "job-1"})"))}));
    // Cancelling a wake-up takes effect within the call, so the size is checked at once without
    // polling. The script was swapped beforehand because the fresh agent reads it from the start.
    client.call(Request::make<K::SessionAlarmCancel>(req::SessionAlarmCancel{chat.id, "wakeup"}));
    EXPECT_EQ(stored(chat.id).alarms.size(), 1u);
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).sleeping; }));

    // A durable job is not simply dropped from the list: the host marks it and prompts an agent to
    // run CronDelete. The entry goes when that call completes.
    client.call(Request::make<K::SessionAlarmCancel>(req::SessionAlarmCancel{chat.id, "job-1"}));
    auto marked = stored(chat.id);
    // Either still marked, or the new agent was quicker and deleted it already.
    if (!marked.alarms.empty()) {
        EXPECT_TRUE(marked.alarms.at(0).cancelling);
        // The second request races with the deletion, so both refusals are right: the job is still
        // marked, or it is already gone.
        auto again = client.failure(Request::make<K::SessionAlarmCancel>(req::SessionAlarmCancel{chat.id, "job-1"}));
        EXPECT_TRUE(again == "job-1 is already being cancelled" || again == marked.title + " has no alarm job-1")
            << again;
    }
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).alarms.empty(); }))
        << json::to_text(json::to_value(stored(chat.id).alarms)) << "\n"
        << json::to_text(json::to_value(journal(client, chat.id)));
    auto prompts = agents["scripted"]->events("session/prompt");
    // Two prompts came from the user and one from the host for the cron job. Cancelling the
    // wake-up adds none.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_NE(json::to_text(prompts[2]).find("Delete cron job job-1 with CronDelete, then end your turn without other work."),
              std::string::npos);
}

TEST_F(Alarms, ADurableCronJobOutlivesARestart) {
    // Its next time far from now: within a minute of it the planner would wake the agent.
    json::Value response = json::Value::object(
        {{"id", json::Value("job-7")}, {"nextFireAt", json::Value(now_ms() + 10 * 3'600'000)}});
    agent(script({tool_turn("c1", "CronCreate", json::parse(R"({"cron": "0 */12 * * *", "prompt": "tick", "durable": true})"),
                            std::move(response))}));
    auto chat = create("scripted");
    prompt(chat.id, "schedule it");
    // The alarm must be stored before the daemon is stopped, or there would be nothing to find
    // after the restart.
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).alarms.size() == 1; }));
    host.restart(SIGTERM);
    // The old client was connected to the process that has ended, so the record is read through a
    // new one.
    Client again(host, host.token());
    auto record = find(again, chat.id).value();
    ASSERT_EQ(record.alarms.size(), 1u);
    EXPECT_EQ(record.alarms[0].id, "job-7");
    // The job stays marked as held by the agent although the chat sleeps, unlike the wake-up in
    // the first test, which passes to the host.
    EXPECT_TRUE(record.alarms[0].heldByAgent);
    EXPECT_TRUE(record.sleeping);
}

} // namespace
} // namespace mgd::chats_testing
