// An agent that wants a login on the host: the chat's error names the agent's login methods, and a
// Stop on the failed chat (also one right before it is archived and removed) starts no agent.
#include "fixture.hpp"

#include <thread>

namespace mgd::chats_testing {
namespace {

const char* const needs_login = R"({
    "initialize": {"authMethods": [{"id": "chatgpt", "name": "Log in with ChatGPT", "description": "Use your ChatGPT plan"},
                                   {"id": "api-key", "name": "OPENAI_API_KEY"}]},
    "newSession": {"error": {"code": -32000, "message": "Authentication required"}}})";

TEST_F(Chats, AChatWhoseAgentWantsALoginNamesItsLoginMethods) {
    agent(needs_login);
    auto chat = create("scripted");
    follow([&] { return !error_texts(journals[chat.id]).empty(); });
    EXPECT_EQ(error_texts(journals[chat.id]).at(0),
              "Authentication required. Log in on the host with one of this agent's login methods: "
              "Log in with ChatGPT (Use your ChatGPT plan); OPENAI_API_KEY");
}

TEST_F(Chats, AStopOnAChatWhoseAgentFailedStartsNoAgent) {
    auto& a = agent(needs_login);
    auto chat = create("scripted");
    auto other = create("scripted");
    follow([&] { return !error_texts(journals[chat.id]).empty() && !error_texts(journals[other.id]).empty(); });
    ASSERT_EQ(a.events("start").size(), 2u);

    // Nothing runs, so there is nothing to stop.
    client.call(Request::make<K::SessionCancel>(req::SessionRef{chat.id}));
    // A Stop right before the chat is archived and removed.
    client.call(Request::make<K::SessionCancel>(req::SessionRef{other.id}));
    client.call(Request::make<K::SessionArchive>(req::SessionRef{other.id}));
    client.call(Request::make<K::SessionRemove>(req::SessionRef{other.id}));
    follow([&] { return removed.count(other.id) > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    EXPECT_EQ(a.events("start").size(), 2u);
    auto page = json::from_value<dom::JournalPage>(
        client.call(Request::make<K::SessionJournal>(req::SessionPage{chat.id, std::nullopt})));
    EXPECT_EQ(error_texts(page.items).size(), 1u);
    auto gone = json::from_value<dom::JournalPage>(
        client.call(Request::make<K::SessionJournal>(req::SessionPage{other.id, std::nullopt})));
    EXPECT_TRUE(gone.items.empty());
    EXPECT_EQ(list().size(), 1u);
    EXPECT_EQ(list().at(0).activity, dom::AgentActivity::Error);
}

} // namespace
} // namespace mgd::chats_testing
