// A chat restarted while its agent is still starting (an account switch, the orchestrator flag, a
// move) and prompted at once, before the old start is ended: that start writes nothing of the
// chat, whose record follows the new turn from its start to its end.
#include "fixture.hpp"
#include "../workspaces/repo.hpp"

#include <fstream>
#include <functional>

namespace mgd::chats_testing {
namespace {

using testing::eventually;
using testing::process_gone;
using namespace std::chrono_literals;

// The first agent never answers "initialize"; the next ones work on a turn well past the time a
// stopped start is given.
constexpr const char* never_opens = R"({"initialize": {"hang": true}})";
constexpr const char* long_turn = R"({"turns": [[{"text": "on it"}, {"sleep": 5000}, {"text": "done"}]]})";

class Restarting : public Chats {
protected:
    std::vector<dom::JournalItem> stored_journal(const std::string& id) {
        return json::from_value<dom::JournalPage>(
                   client.call(Request::make<K::SessionJournal>(req::SessionPage{id, std::nullopt})))
            .items;
    }
    std::string workspace() {
        auto repo = workspaces_testing::make_repo(scripts.path(), "repo");
        auto project = workspaces_testing::add_project(client, repo);
        return workspaces_testing::create_workspace(client, project.id, "feature").id;
    }
};

TEST_F(Restarting, AStartStoppedByARestartLeavesTheNextTurnAlone) {
    struct Case {
        std::string name;
        std::function<void(const std::string& chat)> restart;
    };
    std::vector<Case> cases{
        {"account switch",
         [this](const std::string& chat) {
             client.call(Request::make<K::SessionSetAccount>(req::SessionSetAccount{chat, std::nullopt}));
         }},
        {"orchestrator flag",
         [this](const std::string& chat) {
             client.call(Request::make<K::SessionSetOrchestrator>(req::SessionFlag{chat, true}));
         }},
        {"move",
         [this](const std::string& chat) {
             auto to = workspace();
             client.call(Request::make<K::SessionMove>(req::SessionMove{chat, to}));
         }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string agent_id = "starting" + std::to_string(i);
        auto& a = agent(never_opens, agent_id);
        auto chat = create(agent_id);
        ASSERT_TRUE(eventually([&] { return a.events("initialize").size() == 1; }, 30s));
        const int first_agent = static_cast<int>(a.events("start").at(0).find("pid")->as_uint());
        std::ofstream(scripts / (agent_id + ".json")) << long_turn;

        cases[i].restart(chat.id);
        prompt(chat.id, "hello there");

        // From the prompt to the end of its turn every record shows the chat working, but for
        // the last, which brings it to rest; the old start ends inside the turn.
        std::vector<dom::AgentActivity> seen;
        for (bool ended = false; !ended;) {
            auto e = client.next_event();
            if (auto* j = e.get<evs::JournalAppended>(); j && j->item.sessionId == chat.id)
                ended = std::holds_alternative<dom::journal::TurnEnded>(j->item.body);
            else if (auto* s = e.get<evs::SessionChanged>(); s && s->session.id == chat.id)
                // What the restart itself wrote comes before the prompt's first record.
                if (!seen.empty() || s->session.activity == dom::AgentActivity::Working)
                    seen.push_back(s->session.activity);
        }
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), dom::AgentActivity::Idle);
        for (std::size_t k = 0; k + 1 < seen.size(); ++k)
            EXPECT_EQ(seen[k], dom::AgentActivity::Working) << "record " << k << " of " << seen.size();
        EXPECT_TRUE(process_gone(first_agent));
        EXPECT_EQ(a.events("session/prompt").size(), 1u);

        auto items = stored_journal(chat.id);
        EXPECT_EQ(error_texts(items), std::vector<std::string>{});
        std::size_t ends = 0;
        for (const auto& item : items)
            ends += std::holds_alternative<dom::journal::TurnEnded>(item.body);
        EXPECT_EQ(ends, 1u);
        for (const auto& c : list())
            if (c.id == chat.id) {
                EXPECT_EQ(c.activity, dom::AgentActivity::Idle);
                EXPECT_FALSE(c.draft);
            }
    }
}

// A free chat moved while its agent is still opening, the agent opening right after the move
// (well within the grace a stopped start is given): the old start leaves no session id on the
// chat, and the next prompt starts a new conversation in the workspace's folder.
TEST_F(Restarting, AStartThatOpensAfterAMoveLeavesTheMovedChatAlone) {
    const fs::path gate = scripts / "open-now";
    auto& a = agent(R"({"initialize": {"agentCapabilities": {"loadSession": true}},
                        "newSession": {"waitFile": ")" +
                        gate.string() + R"(", "sessionId": "home-session"}})",
                    "moving");
    auto chat = create("moving");
    ASSERT_TRUE(eventually([&] { return a.events("session/new").size() == 1; }, 30s));
    const int first_agent = static_cast<int>(a.events("start").at(0).find("pid")->as_uint());
    std::ofstream(scripts / "moving.json")
        << R"({"initialize": {"agentCapabilities": {"loadSession": true}},
               "newSession": {"sessionId": "workspace-session"}, "turns": [[{"text": "here"}]]})";

    auto repo = workspaces_testing::make_repo(scripts.path(), "repo");
    auto project = workspaces_testing::add_project(client, repo);
    auto ws = workspaces_testing::create_workspace(client, project.id, "feature");
    client.call(Request::make<K::SessionMove>(req::SessionMove{chat.id, ws.id}));
    std::ofstream(gate) << "go";
    // The old agent answered and its task has let it go.
    ASSERT_TRUE(eventually([&] { return process_gone(first_agent); }, 30s));
    for (const auto& c : list()) {
        if (c.id == chat.id) {
            EXPECT_FALSE(c.acpSessionId) << *c.acpSessionId;
        }
    }

    prompt(chat.id, "where are you");
    follow([&] { return turns_ended(chat.id) >= 1; });
    EXPECT_EQ(a.events("session/load").size(), 0u);
    auto opened = a.events("session/new");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].find("params")->find("cwd")->as_string(), ws.worktreePath);
    for (const auto& c : list()) {
        if (c.id == chat.id) {
            EXPECT_EQ(c.acpSessionId, "workspace-session");
        }
    }
}

} // namespace
} // namespace mgd::chats_testing
