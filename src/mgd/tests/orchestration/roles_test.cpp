// Orchestrator roles on a real daemon: the checks of a role, the chat that sets one, the system
// note its agent gets, and a deleted intake chat.
#include "fixture.hpp"

namespace mgd::orchestration_testing {
namespace {

// Sets roles through client requests and compares refusals by their exact text, then follows what
// an accepted role changes elsewhere. A role touches the chat that asked for it, the note its
// agent receives at its next start, the chat that takes requests in, and the workspaces that chat
// orchestrates. The tests therefore read back stored chats and workspaces as well as the replies,
// and poll where an agent or a removal needs time.
TEST_F(Orchestration, ARoleIsCheckedBeforeItIsStored) {
    auto backend = workspaces_testing::create_workspace(client, project.id, "backend");
    auto chat_in_main = create(main_ws.id);

    // Only spaces: a general orchestrator; a second general one is refused.
    auto stored = set_role(main_ws.id, role("   "));
    ASSERT_TRUE(stored.orchestratorRole);
    EXPECT_FALSE(stored.orchestratorRole->responsibility);
    // A missing responsibility clashes with the blank one stored for main, since both mean a
    // general orchestrator.
    EXPECT_EQ(client.failure(role_request(backend.id, role(std::nullopt))),
              "main already is a general orchestrator; give this one another responsibility or change that one");

    // Stored without the surrounding spaces, but with its capital kept.
    EXPECT_EQ(set_role(backend.id, role("  Payments ")).orchestratorRole->responsibility, "Payments");
    // The clash ignores case: "payments" meets the stored "Payments", and the message quotes the
    // stored spelling.
    EXPECT_EQ(client.failure(role_request(main_ws.id, role("payments"))),
              "backend already is an orchestrator: Payments; give this one another responsibility or change that one");
    // The workspace itself is no clash.
    EXPECT_TRUE(set_role(backend.id, role("Payments")).orchestratorRole);

    const std::string bounds = "the rollover threshold must be between 20k tokens and 800k tokens";
    // One below and one above the range; both limits themselves are accepted in the next loop.
    for (std::uint64_t at : {19999ull, 800001ull})
        EXPECT_EQ(client.failure(role_request(backend.id, role("Payments", dom::InboxIntake{}, {at, dom::RolloverMode::Fresh, false}))),
                  bounds)
            << at;
    // The order matters: 800000 is stored last, and the final check of this test expects to find
    // it after the refusals.
    for (std::uint64_t at : {20000ull, 800000ull})
        EXPECT_EQ(set_role(backend.id, role("Payments", dom::InboxIntake{}, {at, dom::RolloverMode::Fresh, false}))
                      .orchestratorRole->rollover.atTokens,
                  at);

    // An intake chat must belong to the workspace that gets the role; this one lives in main. An
    // unknown id fails with a different message.
    EXPECT_EQ(client.failure(role_request(backend.id, role("Payments", dom::ChatIntake{chat_in_main.id}))),
              "chat " + chat_in_main.id + " is not in backend");
    EXPECT_EQ(client.failure(role_request(backend.id, role("Payments", dom::ChatIntake{"nope"}))),
              "no sessions with id nope");
    // Refusals stored nothing.
    EXPECT_EQ(workspace(backend.id)->orchestratorRole->rollover.atTokens, 800000u);
}

TEST_F(Orchestration, TheChatThatSetsItsWorkspacesRoleBecomesItsOrchestratorAndLearnsTheRole) {
    auto asker = create(main_ws.id);
    // Waits until the agent has started without a role, so that the missing note is a real
    // baseline and the note found later must come from a later start.
    ASSERT_TRUE(eventually([&] { return received(asker.id, "session/new"); }));
    EXPECT_FALSE(received(asker.id, "This chat runs in workspace"));

    auto r = role("Checkout flow", dom::InboxIntake{}, {150000, dom::RolloverMode::Fresh, false});
    r.instructions = "  Keep PRs small.  ";
    // The third argument names the asking chat. As it lives in the workspace whose role it sets,
    // it gets the orchestrator flag as well as the notice.
    auto stored = set_role(main_ws.id, r, asker.id);
    EXPECT_EQ(stored.orchestratorRole->instructions, "Keep PRs small.");
    EXPECT_TRUE(chat(asker.id)->orchestrator);
    EXPECT_TRUE(has_notice(asker.id, "main is an orchestrator: Checkout flow"));

    // The flag restarted the idle chat's agent, which now gets its role.
    prompt(asker.id, "what is my role?");
    // The full note, in order: the responsibility, the rollover rule with 150000 written as 150k,
    // then the user's instructions, trimmed.
    const std::string note =
        "This chat runs in workspace main, an orchestrator of shop responsible for: Checkout flow. Other chats send it "
        "requests (`mg project delegate`) under a header naming the requesting chat: do the work in this area, "
        "delegating to orchestrated branches, then report back to that chat with `mg chat send`.\n\nAt 150k tokens of "
        "context, the host continues this chat in a fresh chat that only gets this orchestrator prompt, a ledger of "
        "the workspaces it orchestrates and the text of this chat's panel \"Orchestrator notes\", which moves to it. "
        "Keep your state there: create that panel for this chat (`mg panel create --title \"Orchestrator notes\" "
        "--purpose \xE2\x80\xA6`, without `--workspace`) and keep it current after every step with the open requests "
        "and who asked, decisions, delegated work and next steps.\n\nThe user's instructions for this orchestrator:\n"
        "Keep PRs small.";
    // The note is looked up in its JSON form, where quotes and line breaks are escaped. The outer
    // quotes are cut off so that it also matches inside a longer string.
    std::string encoded = json::to_text(json::Value(note));
    encoded = encoded.substr(1, encoded.size() - 2);
    EXPECT_TRUE(eventually([&] { return received(asker.id, encoded); }));

    // Clearing the role from another workspace's chat only tells that chat.
    auto other_ws = workspaces_testing::create_workspace(client, project.id, "other");
    auto other = create(other_ws.id);
    // Here the asking chat belongs to another workspace, so it gets the notice but its
    // orchestrator flag stays off.
    EXPECT_FALSE(set_role(main_ws.id, std::nullopt, other.id).orchestratorRole);
    EXPECT_TRUE(has_notice(other.id, "main is no orchestrator"));
    EXPECT_FALSE(chat(other.id)->orchestrator);
}

TEST_F(Orchestration, DeletingTheIntakeChatTurnsTheIntakeBackToTheInbox) {
    auto backend = workspaces_testing::create_workspace(client, project.id, "backend");
    auto taker = create(backend.id);
    set_role(backend.id, role("Payments", dom::ChatIntake{taker.id}));
    // Gives the chat a second reference, as orchestrator of a workspace, next to being the intake
    // of backend. Deleting it has to clear both.
    auto orchestrated = workspaces_testing::create_workspace(client, project.id, "worker", std::nullopt, taker.id);
    ASSERT_EQ(orchestrated.orchestratorSessionId, taker.id);

    client.call(Request::make<K::SessionArchive>(req::SessionRef{taker.id}));
    client.call(Request::make<K::SessionRemove>(req::SessionRef{taker.id}));
    // The checks below read what is left once the chat is gone, so its removal is awaited first.
    ASSERT_TRUE(eventually([&] { return !chat(taker.id); }));
    // The role itself survives; only its intake changes. The orchestrated workspace simply ends up
    // without an orchestrator.
    EXPECT_TRUE(std::holds_alternative<dom::InboxIntake>(workspace(backend.id)->orchestratorRole->intake));
    EXPECT_FALSE(workspace(orchestrated.id)->orchestratorSessionId);
}

// Tries three values for one workspace: a chat inside it is refused, a chat of main is stored, and
// no chat clears the link again.
TEST_F(Orchestration, AWorkspaceCannotBeOrchestratedByItsOwnChat) {
    auto backend = workspaces_testing::create_workspace(client, project.id, "backend");
    auto own = create(backend.id);
    auto outside = create(main_ws.id);
    auto orchestrate = [&](std::optional<std::string> chat_id) {
        return Request::make<K::WorkspaceOrchestrate>(req::WorkspaceOrchestrate{backend.id, std::move(chat_id)});
    };
    EXPECT_EQ(client.failure(orchestrate(own.id)), "a chat cannot orchestrate its own workspace backend");
    EXPECT_EQ(json::from_value<dom::Workspace>(client.call(orchestrate(outside.id))).orchestratorSessionId, outside.id);
    EXPECT_FALSE(json::from_value<dom::Workspace>(client.call(orchestrate(std::nullopt))).orchestratorSessionId);
}

} // namespace
} // namespace mgd::orchestration_testing
