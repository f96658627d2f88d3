// A report to an orchestrating chat is a turn of that chat like any other, on a real daemon: the
// chat works while its agent takes the report, and a restart neither loses the report nor leaves
// the turn open.
#include "fixture.hpp"

#include <csignal>

namespace mgd::orchestration_testing {
namespace {

class ReportTurns : public Orchestration {
protected:
    // The orchestrator's agent plays `script` (JSON text) from its next start on.
    void rescript(const std::string& script) { std::ofstream(dir / "orch.json") << script; }
    // A chat orchestrating a new workspace whose own chat finishes a turn at once.
    std::pair<dom::AgentSession, dom::AgentSession> orchestrated() {
        auto orchestrator = create(main_ws.id, "orch");
        auto worker_ws = workspaces_testing::create_workspace(client, project.id, "worker", std::nullopt, orchestrator.id);
        auto worker = create(worker_ws.id);
        prompt(worker.id, "go");
        return {orchestrator, worker};
    }
    static std::optional<dom::AgentSession> find(Client& c, const std::string& id) {
        for (auto& chat : json::from_value<std::vector<dom::AgentSession>>(c.call(Request::make<K::SessionsList>())))
            if (chat.id == id)
                return chat;
        return std::nullopt;
    }
    bool got_report(const std::string& chat_id) {
        for (const auto& p : prompts(chat_id))
            for (const auto& t : p)
                if (t.starts_with("[mossy.gecko report: chat \""))
                    return true;
        return false;
    }
    bool got_restart_prompt(const std::string& chat_id) {
        for (const auto& p : prompts(chat_id))
            for (const auto& t : p)
                if (t == "The mossy.gecko host restarted while you were working.")
                    return true;
        return false;
    }
    std::size_t turn_ends(const std::string& chat_id) {
        std::size_t n = 0;
        for (const auto& item : host_store(host).journal_page(chat_id, std::nullopt).items)
            n += std::holds_alternative<dom::journal::TurnEnded>(item.body);
        return n;
    }
};

TEST_F(ReportTurns, TheOrchestratorWorksOnAReportAndARestartContinuesIt) {
    const auto gate = (dir / "never").string();
    agent(R"({"turns": [[{"text": "reading the report"}, {"waitFile": ")" + gate + R"("}]]})", "orch");
    auto [orchestrator, worker] = orchestrated();
    ASSERT_TRUE(eventually([&] { return got_report(orchestrator.id); }));
    EXPECT_EQ(chat(orchestrator.id)->activity, dom::AgentActivity::Working);

    rescript(R"({"initialize": {"agentCapabilities": {"loadSession": true}}, "turns": [[{"text": "done with it"}]]})");
    host.restart(SIGTERM);
    Client again(host, host.token());
    ASSERT_TRUE(eventually([&] {
        auto c = find(again, orchestrator.id);
        return c && c->activity == dom::AgentActivity::Idle && turn_ends(orchestrator.id) == 1;
    })) << host.process().err();
    EXPECT_TRUE(got_restart_prompt(orchestrator.id));
    EXPECT_TRUE(has_notice(orchestrator.id, "Continuing after a host restart."));
}

TEST_F(ReportTurns, AReportTheAgentNeverTookReachesItAfterARestart) {
    agent("{}", "orch");
    rescript(R"({"initialize": {"hang": true}})");
    auto [orchestrator, worker] = orchestrated();
    ASSERT_TRUE(eventually([&] { return idle(worker.id) && !host_store(host).all_texts(store::Table::UntakenTurns).empty(); }));
    EXPECT_EQ(chat(orchestrator.id)->activity, dom::AgentActivity::Working);

    rescript(R"({"initialize": {"agentCapabilities": {"loadSession": true}}, "turns": [[{"text": "on it"}]]})");
    host.restart(SIGTERM);
    Client again(host, host.token());
    ASSERT_TRUE(eventually([&] {
        auto c = find(again, orchestrator.id);
        return c && c->activity == dom::AgentActivity::Idle && turn_ends(orchestrator.id) == 1;
    })) << host.process().err();
    EXPECT_TRUE(got_report(orchestrator.id));
    EXPECT_FALSE(got_restart_prompt(orchestrator.id));
    EXPECT_TRUE(host_store(host).all_texts(store::Table::UntakenTurns).empty());
}

} // namespace
} // namespace mgd::orchestration_testing
