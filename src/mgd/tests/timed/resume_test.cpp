// Chats a daemon restart interrupts, against the real daemon and the scripted agent: marked at
// shut-down, then resumed or settled by the next daemon on the same data folder.
#include <gtest/gtest.h>

#include <csignal>

#include "fixture.hpp"
#include "../rpc/stops.hpp"
#include "mgd/store/store.hpp"

namespace mgd::chats_testing {
namespace {

// The first agent process works on its first turn until the daemon goes; the next one finishes
// whatever it is asked.
constexpr const char* hanging = R"({"initialize": {"agentCapabilities": {"loadSession": true}},
    "turns": [[{"text": "working on it"}, {"hang": true}]]})";
constexpr const char* finishing = R"({"initialize": {"agentCapabilities": {"loadSession": true}},
    "turns": [[{"text": "picked up again"}], [{"text": "and the queued one"}]]})";

class Resume : public Timed {
protected:
    // A chat working on a turn with one prompt queued behind it.
    dom::AgentSession busy_chat() {
        agent(hanging);
        auto chat = create("scripted");
        prompt(chat.id, "a long job");
        follow([&] { return last_update_kind(chat.id) == "agent_message_chunk"; });
        prompt(chat.id, "the queued one");
        EXPECT_TRUE(testing::eventually([&] { return stored(chat.id).queuedPrompts.size() == 1; }));
        rescript(finishing);
        return chat;
    }
    void edit_stored(const std::string& id, const std::function<void(dom::AgentSession&)>& edit) {
        mgd::store::Store store(host.data() / "mossygecko.sqlite");
        store.update<dom::AgentSession>(mgd::store::Table::Sessions, id, edit);
    }

    // The chat resumes on the next daemon: the restart prompt, then the prompt queued behind
    // the lost turn.
    void resumes_after(int sig) {
        auto chat = busy_chat();
        host.restart(sig);
        Client again(host, host.token());
        ASSERT_TRUE(testing::eventually([&] {
            auto c = find(again, chat.id);
            return c && c->activity == dom::AgentActivity::Idle && ended(journal(again, chat.id)) >= 2;
        })) << host.process().err();
        auto items = journal(again, chat.id);
        auto said = notices(items);
        EXPECT_NE(std::find(said.begin(), said.end(), "Continuing after a host restart."), said.end());
        EXPECT_TRUE(has_text(items, "picked up again"));
        EXPECT_TRUE(has_text(items, "and the queued one"));
        auto record = find(again, chat.id).value();
        EXPECT_FALSE(record.interruptedAt);
        EXPECT_TRUE(record.queuedPrompts.empty());
        // The agent reloaded its conversation and was told what happened, then got the queued
        // prompt again.
        auto& a = *agents["scripted"];
        EXPECT_EQ(a.events("session/load").size(), 1u);
        auto prompts = a.events("session/prompt");
        std::size_t restart = prompts.size();
        for (std::size_t i = 0; i < prompts.size(); ++i)
            if (json::to_text(prompts[i]).find("The mossy.gecko host restarted while you were working.") !=
                std::string::npos)
                restart = i;
        ASSERT_LT(restart + 1, prompts.size());
        EXPECT_NE(json::to_text(prompts[restart + 1]).find("the queued one"), std::string::npos);
    }

    // The chat is settled on the next daemon: idle, a notice, its queued prompt in the draft.
    void settled(const dom::AgentSession& chat) {
        Client again(host, host.token());
        auto record = find(again, chat.id).value();
        EXPECT_EQ(record.activity, dom::AgentActivity::Idle);
        EXPECT_FALSE(record.interruptedAt);
        EXPECT_TRUE(record.queuedPrompts.empty());
        ASSERT_TRUE(record.draft);
        EXPECT_EQ(record.draft->author, "mgd");
        EXPECT_NE(json::to_text(json::to_value(*record.draft)).find("the queued one"), std::string::npos);
        EXPECT_EQ(notices(journal(again, chat.id)), std::vector<std::string>{"Interrupted by a host restart."});
        EXPECT_TRUE(agents["scripted"]->events("session/load").empty());
    }
};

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

TEST_F(Resume, AfterSigtermTheNextDaemonResumesTheChat) { resumes_after(SIGTERM); }

// Nothing was marked: the chat's last activity tells when it was interrupted.
TEST_F(Resume, AfterKill9TheNextDaemonResumesTheChat) { resumes_after(SIGKILL); }

TEST_F(Resume, AChatInterruptedLongerAgoThanTheWindowIsSettled) {
    auto chat = busy_chat();
    host.process().signal(SIGTERM);
    host.process().wait();
    edit_stored(chat.id, [](dom::AgentSession& c) { c.interruptedAt = *c.interruptedAt - 3'660'000; });
    host.restart(SIGKILL);
    settled(chat);
}

TEST_F(Resume, WithResumingOffTheChatIsSettled) {
    auto chat = busy_chat();
    settings([](dom::HostSettings& s) { s.resumeInterruptedChats = false; });
    host.restart(SIGTERM);
    settled(chat);
}

TEST_F(Resume, AChatWaitingOnAQuestionKeepsItOpen) {
    agent(R"({"initialize": {"agentCapabilities": {"loadSession": true}},
        "turns": [[{"permission": {"toolCall": {"toolCallId": "t1", "title": "Run ls"},
                   "options": [{"optionId": "yes", "name": "Allow", "kind": "allow_once"}]}}]]})");
    auto chat = create("scripted");
    prompt(chat.id, "ask me");
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).activity == dom::AgentActivity::NeedsInput; }));
    host.restart(SIGTERM);
    Client again(host, host.token());
    auto record = find(again, chat.id).value();
    EXPECT_EQ(record.activity, dom::AgentActivity::NeedsInput);
    EXPECT_FALSE(record.interruptedAt);
    EXPECT_EQ(notices(journal(again, chat.id)),
              std::vector<std::string>{"Interrupted by a host restart; answering continues the chat."});
}

// A prompt handed over while the chat's agent is still starting is the agent's first prompt on
// the next daemon: nothing was interrupted, so no restart prompt, and the fork and the text it
// carried are not lost.
TEST_F(Resume, APromptTheAgentNeverTookReachesTheNextDaemonsAgent) {
    agent(R"({"initialize": {"agentCapabilities": {"loadSession": true}}, "turns": [[{"text": "the answer"}]]})");
    auto source = create("scripted");
    prompt(source.id, "the question");
    follow([&] { return turns_ended(source.id) == 1; });
    auto forked = json::from_value<dom::AgentSession>(
        client.call(Request::make<K::SessionFork>(req::SessionFork{source.id, 1000})));
    ASSERT_TRUE(forked.pendingFork);

    // The fork's agent never answers "initialize".
    rescript(R"({"initialize": {"hang": true}})");
    auto& a = *agents["scripted"];
    prompt(forked.id, "the first words");
    ASSERT_TRUE(testing::eventually([&] { return a.events("initialize").size() == 2; }));
    EXPECT_FALSE(stored(forked.id).pendingFork);

    rescript(R"({"initialize": {"agentCapabilities": {"loadSession": true}}, "turns": [[{"text": "started at last"}]]})");
    host.restart(SIGTERM);
    Client again(host, host.token());
    ASSERT_TRUE(testing::eventually([&] {
        auto c = find(again, forked.id);
        return c && c->activity == dom::AgentActivity::Idle && ended(journal(again, forked.id)) == 1;
    })) << host.process().err();
    std::vector<std::string> prompts;
    for (const auto& p : a.events("session/prompt"))
        prompts.push_back(json::to_text(*p.find("params")));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].find("the first words"), std::string::npos) << prompts[1];
    EXPECT_NE(prompts[1].find("<forked-conversation>"), std::string::npos) << prompts[1];
    EXPECT_EQ(prompts[1].find("The mossy.gecko host restarted"), std::string::npos) << prompts[1];
    auto items = journal(again, forked.id);
    EXPECT_TRUE(has_text(items, "started at last"));
    auto said = notices(items);
    EXPECT_EQ(std::find(said.begin(), said.end(), "Continuing after a host restart."), said.end());
    auto record = find(again, forked.id).value();
    EXPECT_FALSE(record.draft);
    EXPECT_FALSE(record.pendingFork);
    EXPECT_FALSE(record.interruptedAt);
}

// Every way of stopping the daemon ends the chats in a turn as a SIGTERM does: recorded, no error
// journaled by the stop, and resumed by the next daemon.
class ResumingEveryStop : public Resume, public ::testing::WithParamInterface<rpc_testing::Stop> {};

TEST_P(ResumingEveryStop, LeavesTheChatsInATurnToResume) {
    // A child that ignores SIGTERM keeps each agent's group for the stop's grace after the agent
    // itself has gone: time enough for a chat's task that still ran to see its agent die.
    agent(R"({"initialize": {"agentCapabilities": {"loadSession": true}},
        "turns": [[{"spawn": ["sh", "-c", "trap '' TERM; sleep 600"]}, {"text": "working on it"}, {"hang": true}]]})");
    std::vector<dom::AgentSession> chats;
    for (int i = 0; i < 3; ++i) {
        chats.push_back(create("scripted"));
        prompt(chats.back().id, "a long job");
    }
    for (const auto& chat : chats)
        follow([&] { return !journals[chat.id].empty() && last_update_kind(chat.id) == "agent_message_chunk"; });
    rescript(finishing);
    std::string log;
    EXPECT_EQ(host.restart_after([&] { GetParam().stop(host, client); }, [&] { log = host.process().err(); }), 0);
    EXPECT_NE(log.find("recorded interrupted chats"), std::string::npos) << log;

    Client again(host, host.token());
    for (const auto& chat : chats) {
        // The resumption lets go of the mark once its prompt went out, which a loaded machine
        // sees after the resumed turn has ended.
        ASSERT_TRUE(testing::eventually([&] {
            auto c = find(again, chat.id);
            return c && c->activity == dom::AgentActivity::Idle && ended(journal(again, chat.id)) >= 1 && !c->interruptedAt;
        })) << host.process().err();
        auto items = journal(again, chat.id);
        EXPECT_EQ(error_texts(items), std::vector<std::string>{}) << chat.id;
        auto said = notices(items);
        EXPECT_NE(std::find(said.begin(), said.end(), "Continuing after a host restart."), said.end()) << chat.id;
        EXPECT_TRUE(has_text(items, "picked up again")) << chat.id;
        EXPECT_FALSE(find(again, chat.id).value().interruptedAt) << chat.id;
    }
}

INSTANTIATE_TEST_SUITE_P(Resume, ResumingEveryStop,
                         ::testing::Values(rpc_testing::signal_stop("SIGTERM", SIGTERM), rpc_testing::signal_stop("SIGINT", SIGINT),
                                            rpc_testing::shutdown_request()),
                         rpc_testing::stop_name);

} // namespace
} // namespace mgd::chats_testing
