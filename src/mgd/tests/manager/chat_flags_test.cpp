// The two flags a client switches on a chat: the resend of a prompt that waits for the session
// limit, and being an orchestrator, which reaches the agent only through a restart.
#include "fixture.hpp"

#include "mgd/agents/limit_retry.hpp"
#include "mgd/orchestrator_roles/orchestrator_flag.hpp"

namespace mgd::manager_testing {
namespace {

namespace cmd = session::command;

TEST_F(ManagerTest, TheLimitRetrySwitchChangesOnlyAWaitingPrompt) {
    put_chat_with("waiting", [](dom::AgentSession& c) { c.limitRetry = dom::LimitRetry{5000, false}; });
    put_chat_with("plain", [](dom::AgentSession& c) { c.title = "Plain chat"; });
    events();

    auto changed = agents::limit_retry::set_enabled(*app, "waiting", true);
    EXPECT_EQ(changed.limitRetry, (dom::LimitRetry{5000, true}));
    EXPECT_EQ(stored("waiting"), changed);
    EXPECT_EQ(events(), std::vector<std::string>{"sessionChanged"});
    EXPECT_EQ(agents::limit_retry::set_enabled(*app, "waiting", false).limitRetry, (dom::LimitRetry{5000, false}));
    events();

    auto before = stored("plain");
    EXPECT_EQ(failure_of([&] { agents::limit_retry::set_enabled(*app, "plain", true); }),
              "Plain chat has no prompt waiting for the session limit to reset");
    EXPECT_EQ(failure_of([&] { agents::limit_retry::set_enabled(*app, "gone", true); }), "no sessions with id gone");
    EXPECT_EQ(stored("plain"), before);
    EXPECT_TRUE(events().empty());
}

TEST_F(ManagerTest, TheOrchestratorFlagRestartsTheAgentOfAChatThatIsNotBusy) {
    put_chat("idle");
    put_chat_with("busy", [](dom::AgentSession& c) { c.activity = dom::AgentActivity::Working; });
    app->sessions.handle(*app, "idle");
    Started& idle = last();
    app->sessions.handle(*app, "busy");
    Started& busy = last();
    events();

    // Unchanged: the chat as it is, nothing announced, the agent left alone.
    auto same = orchestrator_roles::set_orchestrator(*app, "idle", false);
    EXPECT_FALSE(same.orchestrator);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(app->sessions.is_awake("idle"));
    EXPECT_TRUE(idle.take().empty());

    auto changed = orchestrator_roles::set_orchestrator(*app, "idle", true);
    EXPECT_TRUE(changed.orchestrator);
    EXPECT_TRUE(stored("idle").orchestrator);
    EXPECT_EQ(events(), std::vector<std::string>{"sessionChanged"});
    EXPECT_FALSE(app->sessions.is_awake("idle"));
    EXPECT_EQ(count_of<cmd::Stop>(idle.take()), 1u);

    // A chat in the middle of a turn keeps its agent.
    EXPECT_TRUE(orchestrator_roles::set_orchestrator(*app, "busy", true).orchestrator);
    EXPECT_TRUE(stored("busy").orchestrator);
    EXPECT_TRUE(app->sessions.is_awake("busy"));
    EXPECT_EQ(count_of<cmd::Stop>(busy.take()), 0u);

    EXPECT_EQ(failure_of([&] { orchestrator_roles::set_orchestrator(*app, "gone", true); }), "no sessions with id gone");
}

} // namespace
} // namespace mgd::manager_testing
