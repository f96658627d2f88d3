// A daemon stopped with SIGTERM while a chat's turn runs marks the chat as interrupted.
#include <gtest/gtest.h>

#include <csignal>

#include "../chats/fixture.hpp"
#include "mgd/store/store.hpp"

namespace mgd::chats_testing {
namespace {

class Resume : public Chats {};

TEST_F(Resume, SigtermMarksTheWorkingChatInterrupted) {
    agent(R"({"turns": [[{"text": "working on it"}, {"hang": true}]]})");
    auto chat = create("scripted");
    auto idle = create("scripted");
    prompt(chat.id, "a long job");
    follow([&] { return last_update_kind(chat.id) == "agent_message_chunk"; });
    host.process().signal(SIGTERM);
    EXPECT_EQ(host.process().wait(), 0);
    EXPECT_NE(host.process().err().find("recorded interrupted chats"), std::string::npos);
    mgd::store::Store store(host.data() / "mossygecko.sqlite");
    auto stored = store.require<dom::AgentSession>(mgd::store::Table::Sessions, chat.id);
    ASSERT_TRUE(stored.interruptedAt);
    EXPECT_FALSE(store.require<dom::AgentSession>(mgd::store::Table::Sessions, idle.id).interruptedAt);
}

} // namespace
} // namespace mgd::chats_testing
