// Orchestrators whose agent cannot reload a saved conversation: turning the flag on keeps the
// running agent, and a report the chat cannot take waits, with the real reason shown, until the
// chat runs again instead of being offered again and again.
#include "fixture.hpp"

namespace mgd::orchestration_testing {
namespace {

dom::AgentSession set_flag(Client& client, const std::string& chat_id) {
    return json::from_value<dom::AgentSession>(
        client.call(Request::make<K::SessionSetOrchestrator>(req::SessionFlag{chat_id, true})));
}

bool has_notice_with(const std::vector<std::string>& notices, const std::string& part) {
    return std::any_of(notices.begin(), notices.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
}

TEST_F(Orchestration, AnIdleChatWhoseAgentCannotResumeKeepsItsAgentWhenItBecomesAnOrchestrator) {
    agent(R"({"turns": [[{"text": "noted"}], [{"text": "still here"}]]})", "fresh-only", false);
    auto asking = create(main_ws.id, "fresh-only");
    prompt(asking.id, "hello");
    ASSERT_TRUE(eventually([&] { return idle(asking.id) && prompts(asking.id).size() == 1; }));

    EXPECT_TRUE(set_flag(client, asking.id).orchestrator);
    prompt(asking.id, "are you there?");
    ASSERT_TRUE(eventually([&] { return idle(asking.id) && prompts(asking.id).size() == 2; }))
        << json::to_text(json::to_value(*chat(asking.id)));
    EXPECT_EQ(starts(asking.id), 1u);

    // Work it delegates reports back to the same agent.
    auto d = delegate("Fix the login page", std::nullopt,
                      dom::RequestOrigin{asking.id, asking.title, host.host_id(), host_name()});
    std::string report;
    ASSERT_TRUE(eventually([&] { return !(report = last_report(asking.id)).empty(); }));
    EXPECT_NE(report.find("(" + d.session.id + ") in workspace request/fix-the-login-page"), std::string::npos)
        << report;
    ASSERT_TRUE(eventually([&] { return idle(asking.id); }));
    EXPECT_EQ(starts(asking.id), 1u);
    EXPECT_EQ(chat(asking.id)->activity, dom::AgentActivity::Idle);
}

// A margin of one second past a reset: a report offered again on the sleeper's clock would show
// within the test's wait.
class ShortMargin : public Orchestration {
protected:
    ShortMargin() : Orchestration({"MG_LIMIT_RETRY_MARGIN_SECONDS=1"}) {}
};

TEST_F(ShortMargin, AReportTheChatCannotTakeWaitsWithItsReasonUntilTheChatRunsAgain) {
    agent(R"({"turns": [[{"text": "noted"}], [{"crash": 1}]]})", "fresh-only", false);
    auto asking = create(main_ws.id, "fresh-only");
    prompt(asking.id, "hello");
    ASSERT_TRUE(eventually([&] { return idle(asking.id) && prompts(asking.id).size() == 1; }));
    prompt(asking.id, "go away");
    ASSERT_TRUE(eventually([&] { return chat(asking.id)->activity == dom::AgentActivity::Error; }));

    // The worker finishes; the asking chat's agent cannot reload its conversation to take the report.
    auto d = delegate("Fix the login page", std::nullopt,
                      dom::RequestOrigin{asking.id, asking.title, host.host_id(), host_name()});
    const std::string reason(
        "report until this chat runs again: This agent cannot resume a saved conversation. Start a new chat.");
    ASSERT_TRUE(eventually([&] { return has_notice_with(notices(asking.id), reason); })) << [&] {
        std::string all;
        for (const auto& n : notices(asking.id))
            all += n + "\n";
        return all;
    }();
    EXPECT_FALSE(has_notice_with(notices(asking.id), "session limit"));
    auto store = host_store(host);
    ASSERT_TRUE(store.get<agents::report_queue::QueuedReports>(store::Table::QueuedReports, asking.id));

    // Not offered again on a clock: no further agent starts.
    std::size_t tried = starts(asking.id);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(starts(asking.id), tried);
    EXPECT_TRUE(last_report(asking.id).empty());

    // Once the chat runs again (here its agent learned to resume), the report follows its turn.
    agent(R"({"turns": [[{"text": "back"}]]})", "fresh-only", true);
    prompt(asking.id, "back again?");
    std::string report;
    ASSERT_TRUE(eventually([&] { return !(report = last_report(asking.id)).empty(); }));
    EXPECT_NE(report.find("(" + d.session.id + ") in workspace request/fix-the-login-page"), std::string::npos)
        << report;
    EXPECT_TRUE(eventually([&] {
        return !host_store(host).get<agents::report_queue::QueuedReports>(store::Table::QueuedReports, asking.id);
    }));
}

} // namespace
} // namespace mgd::orchestration_testing
