// An agent that never answers its first request (a download that stalls, a login prompt on its
// input): a cancel, an archive and a removal still end it within seconds, with the prompt it was
// to get back in the draft. And an agent that cannot launch fails each start once.
#include "fixture.hpp"
#include "../workspaces/repo.hpp"

#include <algorithm>
#include <fstream>
#include <thread>

namespace mgd::chats_testing {
namespace {

using testing::eventually;
using testing::process_gone;
using namespace std::chrono_literals;

class SilentAgent : public Chats {
protected:
    // A custom agent that writes its pid and then sleeps without reading a line.
    void register_silent() {
        dom::ProviderConfig config{
            "silent", "Silent", true, "/bin/sh",
            std::vector<std::string>{"-c", "echo $$ >> '" + pid_file.string() + "'; exec sleep 600"}, {}};
        client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    }
    // The chat, prompted while its agent has started and not answered.
    dom::AgentSession prompted() {
        register_silent();
        auto chat = create("silent");
        prompt(chat.id, "hello there");
        EXPECT_TRUE(eventually([&] { return agent_pid() > 0; }, 20s));
        return chat;
    }
    // Every agent started so far, oldest first.
    std::vector<int> agent_pids() {
        std::ifstream in(pid_file);
        std::vector<int> pids;
        for (int pid = 0; in >> pid;)
            pids.push_back(pid);
        return pids;
    }
    int agent_pid() {
        auto pids = agent_pids();
        return pids.empty() ? 0 : pids.back();
    }
    dom::AgentSession stored(const std::string& id) {
        for (auto& chat : list())
            if (chat.id == id)
                return chat;
        ADD_FAILURE() << "no chat " << id;
        return {};
    }
    std::vector<dom::JournalItem> journal(const std::string& id) {
        return json::from_value<dom::JournalPage>(
                   client.call(Request::make<K::SessionJournal>(req::SessionPage{id, std::nullopt})))
            .items;
    }
    // What a start ended by the person leaves: the chat at rest, one error, the prompt back.
    void expect_stopped_start(const std::string& id) {
        // The prompt comes back in an edit of its own, just after the chat comes to rest.
        EXPECT_TRUE(eventually([&] { return stored(id).draft.has_value(); }, 10s));
        auto chat = stored(id);
        EXPECT_EQ(chat.activity, dom::AgentActivity::Idle);
        ASSERT_TRUE(chat.draft);
        EXPECT_EQ(chat.draft->text, "hello there");
        EXPECT_EQ(error_texts(journal(id)),
                  std::vector<std::string>{"The agent was stopped while it was starting; it had not answered yet."});
    }

    testing::TempDir files;
    std::filesystem::path pid_file = files / "agent.pid";
};

TEST_F(SilentAgent, ACancelEndsAnAgentThatNeverAnsweredAndGivesThePromptBack) {
    auto chat = prompted();
    int pid = agent_pid();
    EXPECT_EQ(stored(chat.id).activity, dom::AgentActivity::Working);
    client.call(Request::make<K::SessionCancel>(req::SessionRef{chat.id}));
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && seen.back().activity != dom::AgentActivity::Working;
    });
    EXPECT_TRUE(eventually([&] { return process_gone(pid); }, 10s));
    expect_stopped_start(chat.id);

    // The chat goes on: the next prompt starts the agent again.
    std::filesystem::remove(pid_file);
    prompt(chat.id, "again");
    EXPECT_TRUE(eventually([&] { return agent_pid() > 0 && agent_pid() != pid; }, 20s));
    EXPECT_EQ(stored(chat.id).activity, dom::AgentActivity::Working);
}

TEST_F(SilentAgent, AnArchivedChatWhoseAgentNeverAnsweredDoesNotStayWorking) {
    auto chat = prompted();
    int pid = agent_pid();
    client.call(Request::make<K::SessionArchive>(req::SessionRef{chat.id}));
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && seen.back().activity != dom::AgentActivity::Working;
    });
    EXPECT_TRUE(eventually([&] { return process_gone(pid); }, 10s));
    EXPECT_TRUE(stored(chat.id).archived);
    expect_stopped_start(chat.id);
}

TEST_F(SilentAgent, ARemovalEndsTheAgentBeforeItAnswers) {
    auto chat = prompted();
    int pid = agent_pid();
    client.call(Request::make<K::SessionArchive>(req::SessionRef{chat.id}));
    // Far below the half minute a stuck stop used to take.
    client.call(Request::make<K::SessionRemove>(req::SessionRef{chat.id}), 10s);
    EXPECT_TRUE(process_gone(pid));
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(journal(chat.id).empty());
    // Nothing of the ended agent is recorded afterwards.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(journal(chat.id).empty());
}

TEST_F(SilentAgent, ARemovalWhileTheAgentStartsWithoutAPrompt) {
    register_silent();
    auto chat = create("silent");
    ASSERT_TRUE(eventually([&] { return agent_pid() > 0; }, 20s));
    int pid = agent_pid();
    client.call(Request::make<K::SessionArchive>(req::SessionRef{chat.id}));
    client.call(Request::make<K::SessionRemove>(req::SessionRef{chat.id}), 10s);
    EXPECT_TRUE(process_gone(pid));
    EXPECT_TRUE(list().empty());
}

// Each such chat of a removed workspace ends at once: the removal does not wait on any of them.
TEST_F(SilentAgent, AWorkspaceRemovalEndsItsChatsAgentsThatNeverAnswered) {
    auto repo = workspaces_testing::make_repo(files.path(), "repo");
    auto project = workspaces_testing::add_project(client, repo);
    auto workspace = workspaces_testing::create_workspace(client, project.id, "feature");
    register_silent();
    std::vector<std::string> chats;
    for (int i = 0; i < 3; ++i) {
        chats.push_back(create("silent", workspace.id).id);
        prompt(chats.back(), "hello there");
    }
    ASSERT_TRUE(eventually([&] { return agent_pids().size() == 3; }, 20s));
    client.call(Request::make<K::WorkspaceRemove>(req::WorkspaceRemove{workspace.id, false}), 10s);
    for (int pid : agent_pids())
        EXPECT_TRUE(process_gone(pid)) << pid;
    for (const auto& chat : list())
        EXPECT_EQ(std::count(chats.begin(), chats.end(), chat.id), 0) << chat.id;
}

// Every start of an agent that cannot launch fails once, and once only in the journal.
TEST_F(Chats, EachFailedLaunchIsJournaledOnce) {
    dom::ProviderConfig config{"missing", "Missing", true, "/bin/true", {}, {}};
    client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    auto chat = create("missing");
    follow([&] { return error_texts(journals[chat.id]).size() == 1; });
    // Its command is gone once the chat exists.
    config.command = "/nonexistent/mg-agent";
    client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    constexpr std::size_t prompts = 12;
    for (std::size_t i = 0; i < prompts; ++i) {
        try {
            prompt(chat.id, "prompt " + std::to_string(i));
        } catch (const mg_client::HostError& e) {
            // Refused when the agent failed before its task took the prompt: that start failed too.
            EXPECT_NE(std::string(e.what()).find("ended before it took the command"), std::string::npos) << e.what();
        }
        follow([&] { return error_texts(journals[chat.id]).size() >= i + 2; });
    }
    std::this_thread::sleep_for(500ms);
    auto page = json::from_value<dom::JournalPage>(
        client.call(Request::make<K::SessionJournal>(req::SessionPage{chat.id, std::nullopt})));
    EXPECT_EQ(error_texts(page.items).size(), prompts + 1);
}

} // namespace
} // namespace mgd::chats_testing
