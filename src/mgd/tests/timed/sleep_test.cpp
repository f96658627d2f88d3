// Agent sleep against the real daemon and scripted agents: idle agents end and their chats show
// asleep; a prompt wakes one through "session/load"; a viewed chat stays awake.
#include <gtest/gtest.h>

#include <csignal>

#include "fixture.hpp"

namespace mgd::chats_testing {
namespace {

constexpr const char* loading = R"({"initialize": {"agentCapabilities": {"loadSession": true}},
    "turns": [[{"text": "first"}]]})";

class Sleep : public Timed {
protected:
    // A chat of its own agent that has finished one turn.
    dom::AgentSession finished(const std::string& agent_id) {
        agent(loading, agent_id);
        auto chat = create(agent_id);
        prompt(chat.id, "hello");
        EXPECT_TRUE(testing::eventually([&] {
            auto c = stored(chat.id);
            return c.activity == dom::AgentActivity::Idle && c.acpSessionId;
        }));
        // A woken agent is a new process, which plays its script from the start.
        rescript(R"({"initialize": {"agentCapabilities": {"loadSession": true}}, "turns": [[{"text": "second"}]]})",
                 agent_id);
        return chat;
    }
    // True while the agent's (only) process runs.
    bool running(const std::string& agent_id) {
        auto starts = agents[agent_id]->events("start");
        if (starts.empty())
            return false;
        return ::kill(static_cast<pid_t>(starts.back().find("pid")->as_uint()), 0) == 0;
    }
};

TEST_F(Sleep, BeyondTheCapTheOlderIdleAgentSleepsAndAPromptWakesIt) {
    settings([](dom::HostSettings& s) { s.maxAwakeAgents = 1; });
    auto older = finished("a");
    auto newer = finished("b");
    ASSERT_TRUE(testing::eventually([&] { return stored(older.id).sleeping && !running("a"); }));
    EXPECT_FALSE(stored(newer.id).sleeping);
    EXPECT_TRUE(running("b"));

    prompt(older.id, "wake up");
    ASSERT_TRUE(testing::eventually([&] {
        auto items = journal(client, older.id);
        return ended(items) >= 2 && stored(older.id).activity == dom::AgentActivity::Idle;
    }));
    EXPECT_FALSE(stored(older.id).sleeping);
    EXPECT_EQ(agents["a"]->events("session/load").size(), 1u);
    EXPECT_TRUE(has_text(journal(client, older.id), "second"));
    // Now the other one is the idle agent over the cap.
    ASSERT_TRUE(testing::eventually([&] { return stored(newer.id).sleeping && !running("b"); }));
}

TEST_F(Sleep, AViewedChatIsNotPutToSleep) {
    settings([](dom::HostSettings& s) { s.maxAwakeAgents = 1; });
    auto viewed = finished("a");
    client.call(Request::make<K::SessionsViewing>(req::SessionsViewing{{viewed.id}}));
    auto other = finished("b");
    ASSERT_TRUE(testing::eventually([&] { return stored(other.id).sleeping; }));
    EXPECT_FALSE(stored(viewed.id).sleeping);
    EXPECT_TRUE(running("a"));
}

TEST_F(Sleep, AnAgentIdleForSleepAfterSecsSleepsAndAViewedOneWakes) {
    settings([](dom::HostSettings& s) { s.sleepAfterSecs = 1; });
    auto chat = finished("a");
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).sleeping && !running("a"); }));
    // Shown by a client, it wakes with a fresh agent that reloads the conversation.
    settings([](dom::HostSettings& s) { s.sleepAfterSecs = 3600; });
    client.call(Request::make<K::SessionsViewing>(req::SessionsViewing{{chat.id}}));
    ASSERT_TRUE(testing::eventually([&] { return !stored(chat.id).sleeping && running("a"); }));
    EXPECT_TRUE(testing::eventually([&] { return agents["a"]->events("session/load").size() == 1; }));
}

} // namespace
} // namespace mgd::chats_testing
