// Rollover of an orchestrator whose context reached its role's threshold, on a real daemon.
#include "fixture.hpp"

#include "mg_proto/panel/panel.hpp"

namespace mgd::orchestration_testing {
namespace {

// Every chat of this agent reports 30k tokens of context in its first turn.
constexpr const char* full_context = R"({"turns": [[{"usage": {"used": 30000, "size": 200000}}, {"text": "noted"}]]})";

// Drives rollovers by delegating twice: the first request fills the chat's context, and the second
// finds it at the threshold and triggers the role's mode. Fork and Fresh lead to a numbered
// successor chat that gets an introduction before the request, while Compact keeps the chat and
// compacts it first. Between the requests the tests must wait until the chat is idle and its usage
// is stored, because the second request is judged by that number.
TEST_F(Orchestration, AFullOrchestratorContinuesInASuccessorThatTakesOverItsWork) {
    agent(full_context);
    // The threshold equals the 30000 tokens the agent reports, so this also shows that reaching it
    // is enough; it need not be exceeded.
    set_role(main_ws.id, role(std::nullopt, dom::InboxIntake{}, {30000, dom::RolloverMode::Fork, false}));
    auto first = delegate("First task");
    const std::string inbox = first.session.id;
    ASSERT_TRUE(eventually([&] {
        auto c = chat(inbox);
        return idle(inbox) && c->usage && c->usage->used == 30000;
    }));

    // The old chat now has two things to pass on: a workspace it orchestrates and, below, a notes
    // panel.
    auto orchestrated = workspaces_testing::create_workspace(client, project.id, "worker", std::nullopt, inbox);
    mg_proto::panel::NewPanel notes;
    // The panel names the chat twice, as scope and as owner. Both must point to the successor
    // afterwards.
    notes.scope = mg_proto::panel::ChatScope{inbox};
    notes.title = "Orchestrator notes";
    notes.purpose = "state";
    notes.ownerSessionId = inbox;
    notes.body = json::from_value<mg_proto::panel::PanelNode>(json::parse(R"({"type": "text", "markdown": "open: none"})"));
    auto panel = json::from_value<mg_proto::panel::AgentPanel>(
        client.call(Request::make<K::PanelCreate>(req::PanelCreate{notes})));

    // Takes the request and rolls over in one call: the reply already names the successor, and the
    // notices and links checked below are in place without polling.
    auto second = delegate("Second task");
    EXPECT_FALSE(second.newWorkspace);
    EXPECT_EQ(second.session.title, "Inbox 2");
    ASSERT_NE(second.session.id, inbox);
    EXPECT_TRUE(second.session.orchestrator);
    EXPECT_TRUE(has_notice(inbox, "Continued in Inbox 2 at 30k tokens"));
    EXPECT_TRUE(has_notice(second.session.id, "Continues Inbox from 30k tokens"));
    // The role's last rollover setting is false here, so the old chat stays unarchived; the next
    // test sets it to true.
    EXPECT_FALSE(chat(inbox)->archived);
    EXPECT_EQ(host_store(host).get<std::string>(store::Table::Successors, inbox), second.session.id);
    EXPECT_EQ(workspace(orchestrated.id)->orchestratorSessionId, second.session.id);

    ASSERT_TRUE(eventually([&] { return !prompts(second.session.id).empty(); }));
    // The successor's first prompt has three texts: the forked conversation, the introduction, and
    // the request that caused the rollover.
    auto texts = prompts(second.session.id).front();
    // A fork carries the conversation first.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].starts_with("<forked-conversation>")) << texts[0];
    EXPECT_NE(texts[0].find("First task"), std::string::npos);
    EXPECT_EQ(texts[2], "Second task");
    const std::string& intro = texts[1];
    EXPECT_TRUE(intro.starts_with("[Your orchestrator role, carried over from the previous chat:]\nThis chat runs in "
                                  "workspace main, a general orchestrator of shop."))
        << intro;
    // The introduction continues with the workspaces taken over, listed by branch and id.
    EXPECT_NE(intro.find("\n\n[You now orchestrate these workspaces, which the previous chat orchestrated; the host "
                         "reports their chats to you.]\n- worker (" +
                         orchestrated.id + "), review: \n\n"),
              std::string::npos)
        << intro;
    // The notes close the introduction, with the panel's own text as the last words.
    EXPECT_TRUE(intro.ends_with("[Your orchestrator notes, from the panel \"Orchestrator notes\" (" + panel.id +
                                "), which you now own; keep it current.]\nopen: none"))
        << intro;

    // The notes panel moved with the work.
    auto moved = host_store(host).get<mg_proto::panel::AgentPanel>(store::Table::Panels, panel.id);
    EXPECT_EQ(moved->ownerSessionId, second.session.id);
    EXPECT_EQ(moved->scope, mg_proto::panel::PanelScope(mg_proto::panel::ChatScope{second.session.id}));

    // A prompt for the old chat learns who took over.
    prompt(inbox, "still there?");
    // The first prompt was "First task", so the new one is at index 1, with the hint about the
    // successor as its first text.
    ASSERT_TRUE(eventually([&] { return prompts(inbox).size() >= 2; }));
    EXPECT_TRUE(prompts(inbox)[1].front().starts_with("[mossy.gecko: this chat rolled over. Chat \"Inbox 2\""));
}

// Usage of 30000 against a threshold of 20000 triggers both modes. Main compacts within the same
// chat; backend starts a fresh chat and archives the old one.
TEST_F(Orchestration, ACompactingOrchestratorStaysAndAnArchivingOneLeaves) {
    agent(full_context);
    set_role(main_ws.id, role(std::nullopt, dom::InboxIntake{}, {20000, dom::RolloverMode::Compact, false}));
    auto first = delegate("First task");
    ASSERT_TRUE(eventually([&] { return idle(first.session.id) && chat(first.session.id)->usage; }));
    auto again = delegate("Second task");
    EXPECT_EQ(again.session.id, first.session.id);
    EXPECT_TRUE(has_notice(first.session.id, "Compacting at 30k tokens"));
    // Three prompts in a fixed order: the first task, the compact command, then the second task.
    // The waiting request must not overtake the compaction.
    ASSERT_TRUE(eventually([&] { return prompts(first.session.id).size() >= 3; }));
    EXPECT_EQ(prompts(first.session.id)[1], std::vector<std::string>{"/compact"});
    EXPECT_EQ(prompts(first.session.id)[2], std::vector<std::string>{"Second task"});

    auto backend = workspaces_testing::create_workspace(client, project.id, "backend");
    set_role(backend.id, role("Payments", dom::InboxIntake{}, {20000, dom::RolloverMode::Fresh, true}));
    auto b1 = delegate("Refund", "backend");
    ASSERT_TRUE(eventually([&] { return idle(b1.session.id) && chat(b1.session.id)->usage; }));
    auto b2 = delegate("Refund again", "backend");
    EXPECT_EQ(b2.session.title, "Inbox 2");
    EXPECT_TRUE(chat(b1.session.id)->archived);
    // Without orchestrated workspaces or notes, the introduction is the role alone.
    ASSERT_TRUE(eventually([&] { return !prompts(b2.session.id).empty(); }));
    auto texts = prompts(b2.session.id).front();
    // Fresh carries no conversation, so only the introduction and the request remain, against
    // three texts for a fork.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].starts_with("[Your orchestrator role, carried over from the previous chat:]\n"));
    EXPECT_EQ(texts[0].find("[You now orchestrate"), std::string::npos);
    // The next request goes to the successor, the inbox with the greatest number, which rolls over in turn.
    ASSERT_TRUE(eventually([&] { return idle(b2.session.id) && chat(b2.session.id)->usage; }));
    auto b3 = delegate("Third", "backend");
    EXPECT_EQ(b3.session.title, "Inbox 3");
    EXPECT_TRUE(has_notice(b2.session.id, "Continued in Inbox 3 at 30k tokens"));
}

} // namespace
} // namespace mgd::orchestration_testing
