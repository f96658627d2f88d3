#include <gtest/gtest.h>

#include "mgd/tests/updates/session/fixture.hpp"

namespace {

using mgd::testing::ChatUpdates;
namespace dom = mg_proto::domain;
using A = dom::AgentActivity;

std::vector<std::string> subagents(const dom::AgentSession& s) {
    std::vector<std::string> out;
    for (auto& a : s.runningSubagents)
        out.push_back(a.id + ":" + a.title);
    return out;
}
std::vector<std::string> tasks(const dom::AgentSession& s) {
    std::vector<std::string> out;
    for (auto& t : s.backgroundTasks)
        out.push_back(t.id + ":" + t.description);
    return out;
}

TEST_F(ChatUpdates, SubagentsAreListedInTheOrderOfTheirLastRunningReport) {
    know_session();
    own(R"({"sessionUpdate":"subagent_spawned","sessionId":"s1","description":"Explore","title":"ignored"})");
    own(R"({"sessionUpdate":"subagent_spawned","subagentSessionId":"s2","title":"Tests"})");
    EXPECT_EQ(subagents(chat()), (std::vector<std::string>{"s1:Explore", "s2:Tests"}));
    EXPECT_EQ(chat().activity, A::Monitoring);
    // A running report moves it to the end and keeps its title; the subagent's own session counts.
    notify(R"({"sessionId":"s1","update":{"sessionUpdate":"subagent_update","sessionId":"s1","state":{"state":"running"}}})");
    EXPECT_EQ(subagents(chat()), (std::vector<std::string>{"s2:Tests", "s1:Explore"}));
    own(R"({"sessionUpdate":"subagent_update","sessionId":"s2","state":{"other":1},"description":"Tests 2"})");
    EXPECT_EQ(subagents(chat()), (std::vector<std::string>{"s1:Explore", "s2:Tests 2"}));
    own(R"({"sessionUpdate":"subagent_update","sessionId":"s3","state":{"state":7}})");
    EXPECT_EQ(subagents(chat()), (std::vector<std::string>{"s1:Explore", "s2:Tests 2", "s3:"}));
    // Any other state ends it; the last one ending turns the monitoring chat idle.
    own(R"({"sessionUpdate":"subagent_update","sessionId":"s3","state":{"state":"completed"}})");
    own(R"({"sessionUpdate":"subagent_update","sessionId":"s1","state":{"state":"failed"}})");
    EXPECT_EQ(chat().activity, A::Monitoring);
    own(R"({"sessionUpdate":"subagent_update","sessionId":"s2","state":{"state":"cancelled"}})");
    EXPECT_TRUE(subagents(chat()).empty());
    EXPECT_EQ(chat().activity, A::Idle);
    // Without an id nothing is edited, yet the update is journaled.
    events();
    own(R"({"sessionUpdate":"subagent_spawned","sessionId":5})");
    EXPECT_EQ(event_names(), std::vector<std::string>{"journalAppended"});
    EXPECT_EQ(journal().size(), 9u);
}

TEST_F(ChatUpdates, TheActivityRuleLeavesTurnsAndQuestionsAlone) {
    const struct {
        A before;
        A with_work;
        A after_work;
    } cases[] = {{A::Idle, A::Monitoring, A::Idle},
                 {A::Monitoring, A::Monitoring, A::Idle},
                 {A::Working, A::Working, A::Working},
                 {A::NeedsInput, A::NeedsInput, A::NeedsInput},
                 {A::Error, A::Error, A::Error}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        edit([&](dom::AgentSession& s) { s.activity = c.before; });
        own(R"({"sessionUpdate":"async_task_spawned","asyncTaskId":"t"})");
        EXPECT_EQ(chat().activity, c.with_work);
        own(R"({"sessionUpdate":"async_task_state_update","asyncTaskId":"t","state":"completed"})");
        EXPECT_EQ(chat().activity, c.after_work);
    }
}

TEST_F(ChatUpdates, BackgroundTasksComeRefreshAndGo) {
    know_session();
    std::int64_t before = mgd::store::now();
    own(R"({"sessionUpdate":"async_task_spawned","asyncTaskId":"t1","name":"npm test","taskType":"bash",
            "description":"Run tests","toolCallId":"call-1","outputFilePath":"/tmp/out"})");
    auto t = chat().backgroundTasks.at(0);
    EXPECT_EQ(t.name, "npm test");
    EXPECT_EQ(t.taskType, "bash");
    EXPECT_EQ(t.toolCallId, "call-1");
    EXPECT_EQ(t.outputFilePath, "/tmp/out");
    EXPECT_GE(t.startedAt, before);
    EXPECT_EQ(t.expiresAt, std::nullopt);
    // A subagent's task is the chat's as well; the same id twice gives two entries.
    notify(R"({"sessionId":"sub","update":{"sessionUpdate":"async_task_spawned","asyncTaskId":"t1","name":5}})");
    own(R"({"sessionUpdate":"async_task_spawned","asyncTaskId":"t2","description":"Watch"})");
    EXPECT_EQ(tasks(chat()), (std::vector<std::string>{"t1:Run tests", "t1:", "t2:Watch"}));
    EXPECT_EQ(chat().backgroundTasks[1].name, "");
    EXPECT_EQ(chat().backgroundTasks[1].toolCallId, std::nullopt);

    // Progress and other states refresh the first task of the id, string members only.
    own(R"({"sessionUpdate":"async_task_progress","asyncTaskId":"t1","description":"Half way","toolCallId":3,"outputFilePath":"/tmp/o2"})");
    own(R"({"sessionUpdate":"async_task_state_update","asyncTaskId":"t2","state":"running","description":"Still"})");
    own(R"({"sessionUpdate":"async_task_progress","asyncTaskId":"nope","description":"x"})");
    auto s = chat();
    EXPECT_EQ(tasks(s), (std::vector<std::string>{"t1:Half way", "t1:", "t2:Still"}));
    EXPECT_EQ(s.backgroundTasks[0].toolCallId, "call-1");
    EXPECT_EQ(s.backgroundTasks[0].outputFilePath, "/tmp/o2");
    EXPECT_EQ(s.activity, A::Monitoring);

    // One end removes every task of the id.
    own(R"({"sessionUpdate":"async_task_state_update","asyncTaskId":"t1","state":"stopped"})");
    EXPECT_EQ(tasks(chat()), (std::vector<std::string>{"t2:Still"}));
    own(R"({"sessionUpdate":"async_task_state_update","asyncTaskId":"t2","state":"failed"})");
    EXPECT_TRUE(chat().backgroundTasks.empty());
    EXPECT_EQ(chat().activity, A::Idle);
    EXPECT_EQ(journal().size(), 8u);
}

TEST_F(ChatUpdates, AMonitorsTimeOutSetsItsTasksExpiry) {
    own(R"({"sessionUpdate":"async_task_spawned","asyncTaskId":"m1"})");
    own(R"({"sessionUpdate":"async_task_spawned","asyncTaskId":"m1"})");
    const std::int64_t started = chat().backgroundTasks[0].startedAt;
    const std::string no_change[] = {
        R"({"taskId":"m1","timeoutMs":0})",
        R"({"taskId":"m1","timeoutMs":1.5})",
        R"({"taskId":"m1","timeoutMs":"100"})",
        R"({"taskId":1,"timeoutMs":100})",
        R"({"taskId":"m1"})",
        R"("text")",
        R"({"taskId":"other","timeoutMs":100})",
    };
    auto monitor = [&](const std::string& response) {
        own(R"({"sessionUpdate":"tool_call_update","toolCallId":"c","_meta":{"claudeCode":{"toolName":"Monitor","toolResponse":)" +
            response + "}}}");
    };
    for (const auto& r : no_change) {
        SCOPED_TRACE(r);
        monitor(r);
        EXPECT_EQ(chat().backgroundTasks[0].expiresAt, std::nullopt);
    }
    monitor(R"({"taskId":"m1","timeoutMs":60000})");
    auto s = chat();
    EXPECT_EQ(s.backgroundTasks[0].expiresAt, started + 60000);
    EXPECT_EQ(s.backgroundTasks[1].expiresAt, std::nullopt);
    EXPECT_EQ(s.backgroundTasks.size(), 2u);
    // A subagent's monitor counts; far times saturate.
    know_session();
    notify(R"({"sessionId":"sub","update":{"sessionUpdate":"tool_call_update","toolCallId":"c","_meta":{"claudeCode":)"
           R"({"toolName":"Monitor","toolResponse":{"taskId":"m1","timeoutMs":9223372036854775807}}}}})");
    EXPECT_EQ(chat().backgroundTasks[0].expiresAt, std::numeric_limits<std::int64_t>::max());
    // Every one is journaled, without the tool response.
    auto j = journal();
    EXPECT_EQ(j.size(), 2u + std::size(no_change) + 2u);
    EXPECT_EQ(j[2], mgd::testing::update_body(
                        R"({"sessionUpdate":"tool_call_update","toolCallId":"c","_meta":{"claudeCode":{"toolName":"Monitor"}}})"));
}

} // namespace
