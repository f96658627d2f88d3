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
    // A SIGTERM, then the next daemon until the orchestrator is at rest after one turn of an agent
    // that answers with `text`.
    bool restarted_until_done(const std::string& orchestrator_id, const std::string& text) {
        rescript(R"({"initialize": {"agentCapabilities": {"loadSession": true}}, "turns": [[{"text": ")" + text +
                 R"("}]]})");
        host.restart(SIGTERM);
        Client again(host, host.token());
        return eventually([&] {
            for (auto& c : json::from_value<std::vector<dom::AgentSession>>(again.call(Request::make<K::SessionsList>())))
                if (c.id == orchestrator_id)
                    return c.activity == dom::AgentActivity::Idle && turn_ends(orchestrator_id) == 1;
            return false;
        });
    }
    bool got_report(const std::string& chat_id) { return !last_report(chat_id).empty(); }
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

    ASSERT_TRUE(restarted_until_done(orchestrator.id, "done with it")) << host.process().err();
    EXPECT_TRUE(got_restart_prompt(orchestrator.id));
    EXPECT_TRUE(has_notice(orchestrator.id, "Continuing after a host restart."));
}

TEST_F(ReportTurns, AReportTheAgentNeverTookReachesItAfterARestart) {
    agent("{}", "orch");
    rescript(R"({"initialize": {"hang": true}})");
    auto [orchestrator, worker] = orchestrated();
    ASSERT_TRUE(eventually([&] { return idle(worker.id) && !host_store(host).all_texts(store::Table::UntakenTurns).empty(); }));
    EXPECT_EQ(chat(orchestrator.id)->activity, dom::AgentActivity::Working);

    ASSERT_TRUE(restarted_until_done(orchestrator.id, "on it")) << host.process().err();
    EXPECT_TRUE(got_report(orchestrator.id));
    EXPECT_FALSE(got_restart_prompt(orchestrator.id));
    EXPECT_TRUE(host_store(host).all_texts(store::Table::UntakenTurns).empty());
}

// A worker whose agent is still starting when its account is switched, prompted at once: the
// stopped start says nothing to the orchestrator, which hears of the turn once, at its end.
TEST_F(ReportTurns, AWorkerRestartedWhileStartingIsReportedOnceAtTheEndOfItsTurn) {
    agent("{}", "orch");
    auto orchestrator = create(main_ws.id, "orch");
    auto worker_ws = workspaces_testing::create_workspace(client, project.id, "worker", std::nullopt, orchestrator.id);
    std::ofstream(dir / "scripted.json") << R"({"initialize": {"hang": true}})";
    auto worker = create(worker_ws.id);
    ASSERT_TRUE(eventually([&] {
        for (const auto& entry : log(worker.id))
            if (entry.find("event")->as_string() == "initialize")
                return true;
        return false;
    }));
    std::ofstream(dir / "scripted.json")
        << R"({"initialize": {"agentCapabilities": {"loadSession": true}},
              "turns": [[{"text": "on it"}, {"sleep": 5000}, {"text": "Done: the work is finished."}]]})";
    client.call(Request::make<K::SessionSetAccount>(req::SessionSetAccount{worker.id, std::nullopt}));
    prompt(worker.id, "go");

    // The turn's last words are stored before the chat settles and reports (the turn's end is
    // journaled only after the report went, so it cannot tell an early report).
    auto last_words = [&] {
        for (const auto& item : host_store(host).journal_page(worker.id, std::nullopt).items)
            if (json::to_text(json::to_value(item.body)).find("the work is finished") != std::string::npos)
                return true;
        return false;
    };
    auto turn_ended = [&] {
        for (const auto& item : host_store(host).journal_page(worker.id, std::nullopt).items)
            if (std::holds_alternative<dom::journal::TurnEnded>(item.body))
                return true;
        return false;
    };
    // A report seen before the turn's last words came of something else than its end.
    bool early = false;
    ASSERT_TRUE(mgd::testing::eventually([&] {
        bool reported = got_report(orchestrator.id);
        early = early || (reported && !last_words());
        return reported && turn_ended() && idle(orchestrator.id);
    }, std::chrono::seconds(60)));
    EXPECT_FALSE(early);
    std::size_t sent = 0;
    for (const auto& p : prompts(orchestrator.id))
        for (const auto& t : p)
            sent += t.starts_with("[mossy.gecko report: chat \"");
    EXPECT_EQ(sent, 1u);
}

} // namespace
} // namespace mgd::orchestration_testing
