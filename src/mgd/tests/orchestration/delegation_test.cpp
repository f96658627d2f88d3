// Delegated requests and reports on a real daemon: a project without orchestrators gets a new
// workspace whose chat reports back to the asking chat; a project with orchestrators gives the
// request to the chat its role's intake names.
#include "fixture.hpp"

#include "mg_proto/domain/host_settings.hpp"

namespace mgd::orchestration_testing {
namespace {

TEST_F(Orchestration, ARequestWithoutOrchestratorsGetsANewWorkspaceThatReportsBack) {
    auto asking = create(main_ws.id);
    // The caller's own words for its title and host are not what the header shows.
    dom::RequestOrigin origin{asking.id, "made-up title", host.host_id(), "made-up host"};
    auto d = delegate("Fix the login page!", std::nullopt, origin);
    EXPECT_TRUE(d.newWorkspace);
    // The branch comes from the request's text: lower case, the exclamation mark dropped and
    // spaces turned into dashes, so "Fix the login page!" gives fix-the-login-page.
    EXPECT_EQ(d.workspace.branch, "request/fix-the-login-page");
    EXPECT_EQ(d.workspace.orchestratorSessionId, asking.id);
    EXPECT_EQ(d.session.workspaceId, d.workspace.id);
    EXPECT_EQ(d.session.agentId, "scripted");

    // Built from the stored title and the host's own name, not from the origin's words. It has no
    // --host because the asking chat lives on this same host.
    const std::string header = "[Request from chat \"" + asking.title + "\" (" + asking.id + ") on " + host_name() +
                               ". Report back with: mg chat send " + asking.id + " \"<message>\"]";
    // The agent is a separate process that writes its log in its own time, so the test polls
    // before it reads.
    ASSERT_TRUE(eventually([&] { return !prompts(d.session.id).empty(); }));
    EXPECT_EQ(prompts(d.session.id).front(), std::vector<std::string>{header + "\n\nFix the login page!"});

    // The worker's finished turn reaches the asking chat as a report turn.
    auto report_reached = [&] {
        for (const auto& p : prompts(asking.id))
            for (const auto& t : p)
                if (t.starts_with("[mossy.gecko report: chat \""))
                    return true;
        return false;
    };
    ASSERT_TRUE(eventually(report_reached));
    std::string report;
    for (const auto& p : prompts(asking.id))
        for (const auto& t : p)
            if (t.starts_with("[mossy.gecko report:"))
                report = t;
    // Only the start and this tail are checked. The worker chat's title, which stands between
    // them, is left open.
    const std::string tail = "\" (" + d.session.id + ") in workspace request/fix-the-login-page (" + d.workspace.id +
                             "), which you orchestrate, finished its turn. Answer or continue it with `mg chat send " +
                             d.session.id + " \"\xE2\x80\xA6\"`.]\n\nDone: the work is finished.";
    EXPECT_TRUE(report.ends_with(tail)) << report;
}

// As an agent delegates: from inside a turn of its chat, which then goes on and ends.
TEST_F(Orchestration, AChatThatDelegatesMidTurnGetsTheReport) {
    // The asker's turn stays open until this file exists, so the test decides when that turn may
    // end.
    const auto gate = (dir / "delegated").string();
    agent(R"({"turns": [[{"text": "handing it on"}, {"waitFile": ")" + gate + R"("}, {"text": "asked"}]]})", "asker");
    auto asking = create(main_ws.id, "asker");
    prompt(asking.id, "get the login page fixed");
    // Once the agent has logged the prompt its turn is running and stays so at the gate. The
    // delegation below therefore happens mid-turn.
    ASSERT_TRUE(eventually([&] { return prompts(asking.id).size() == 1; }));
    auto d = delegate("Fix the login page", std::nullopt,
                      dom::RequestOrigin{asking.id, asking.title, host.host_id(), host_name()});
    // The worker must finish while the asker is still in its turn. idle() alone is not enough,
    // since a new chat is also idle before its first prompt arrives, so the log has to show a
    // prompt too.
    ASSERT_TRUE(eventually([&] { return idle(d.session.id) && !prompts(d.session.id).empty(); }));
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the agent finds it.
    std::ofstream(gate) << "go";

    std::string report;
    ASSERT_TRUE(eventually([&] { return !(report = last_report(asking.id)).empty(); }));
    EXPECT_NE(report.find("(" + d.session.id + ") in workspace request/fix-the-login-page"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with("\n\nDone: the work is finished.")) << report;
}

// The asking chat fell asleep before its worker finished: the report wakes it.
TEST_F(Orchestration, AnAskingChatThatFellAsleepIsWokenByTheReport) {
    auto asking = create(main_ws.id);
    prompt(asking.id, "hello");
    // The chat has to have run a turn and come to rest before the sleep time is shortened, so that
    // it falls asleep as a chat with a live agent behind it.
    ASSERT_TRUE(eventually([&] { return idle(asking.id) && prompts(asking.id).size() == 1; }));
    auto settings = dom::HostSettings::defaults();
    settings.sleepAfterSecs = 1;
    client.call(Request::make<K::HostSettingsSet>(req::HostSettingsSet{settings}));
    ASSERT_TRUE(eventually([&] { return chat(asking.id)->sleeping; }));

    auto d = delegate("Fix the login page", std::nullopt,
                      dom::RequestOrigin{asking.id, asking.title, host.host_id(), host_name()});
    std::string report;
    // last_report() reads only the log file and sends the chat nothing, so the polling cannot be
    // what wakes it.
    ASSERT_TRUE(eventually([&] { return !(report = last_report(asking.id)).empty(); }));
    EXPECT_NE(report.find("(" + d.session.id + ") in workspace request/fix-the-login-page"), std::string::npos) << report;
}

TEST_F(Orchestration, AnOriginElsewhereIsQuotedAndOrchestratesNothing) {
    // The host id is not this daemon's. There is no stored chat to look up, so title and host name
    // are taken as the origin gives them, and the new workspace gets no orchestrator.
    dom::RequestOrigin origin{"chat-7", "Far away", "00000000000000aa", "Bob's $HOME box"};
    auto d = delegate("Add a dark mode", std::nullopt, origin);
    EXPECT_EQ(d.workspace.branch, "request/add-a-dark-mode");
    EXPECT_FALSE(d.workspace.orchestratorSessionId);
    ASSERT_TRUE(eventually([&] { return !prompts(d.session.id).empty(); }));
    // The command is meant to be pasted into a shell. Single quotes keep $HOME from being
    // expanded, and the apostrophe in the name is written by closing the quotes, adding \' and
    // opening them again.
    EXPECT_EQ(prompts(d.session.id).front().front(),
              "[Request from chat \"Far away\" (chat-7) on Bob's $HOME box. Report back with: mg chat send chat-7 --host "
              "'Bob'\\''s $HOME box' \"<message>\"]\n\nAdd a dark mode");

    // An id with spaces and a semicolon must reach the shell as one argument, so it is put in
    // single quotes, whereas chat-7 above stays bare. The plain host name gets double quotes.
    dom::RequestOrigin plain{"chat; rm -rf ~", "Far", "00000000000000aa", "laptop"};
    auto second = delegate("Another thing", std::nullopt, plain);
    ASSERT_TRUE(eventually([&] { return !prompts(second.session.id).empty(); }));
    EXPECT_NE(prompts(second.session.id).front().front().find("mg chat send 'chat; rm -rf ~' --host \"laptop\" "),
              std::string::npos);

    // A chat of this host must exist.
    EXPECT_EQ(client.failure(delegate_request(project.id, "x", std::nullopt,
                                              dom::RequestOrigin{"nope", "t", host.host_id(), "h"})),
              "no sessions with id nope");
    EXPECT_EQ(client.failure(delegate_request("p-none", "x")), "no projects with id p-none");
}

TEST_F(Orchestration, ARequestGoesToTheOrchestratorItsIntakeNames) {
    // One role in the project is enough to change the path: without a "to", the request goes to
    // that sole orchestrator and no workspace is made. The role uses role()'s default intake, the
    // inbox.
    set_role(main_ws.id, role(std::nullopt));
    auto d = delegate("Look at the logs");
    EXPECT_FALSE(d.newWorkspace);
    EXPECT_EQ(d.workspace.id, main_ws.id);
    EXPECT_EQ(d.session.title, "Inbox");
    EXPECT_TRUE(d.session.orchestrator);
    ASSERT_TRUE(eventually([&] { return !prompts(d.session.id).empty(); }));
    // No origin was given, so the text arrives without a header.
    EXPECT_EQ(prompts(d.session.id).front(), std::vector<std::string>{"Look at the logs"});
    // The same inbox takes the next one.
    EXPECT_EQ(delegate("And the metrics").session.id, d.session.id);

    auto backend = workspaces_testing::create_workspace(client, project.id, "backend");
    set_role(backend.id, role("Payments", dom::MostRecentIntake{}));
    // Counted before the two refused requests, because a refusal must not leave a new chat behind.
    auto before = chats().size();
    // The choices appended to both errors, backend before main. A role without a responsibility is
    // shown as (general).
    const std::string list = "\n  backend \xE2\x80\x94 Payments\n  main \xE2\x80\x94 (general)";
    // With two orchestrators a request without a target is ambiguous and is refused, although the
    // same call worked while main was the only one.
    EXPECT_EQ(client.failure(delegate_request(project.id, "Refund order 5")),
              "shop has several orchestrators; choose one with --to" + list);
    EXPECT_EQ(client.failure(delegate_request(project.id, "Refund order 5", "nope")),
              "nope is not an orchestrator of shop" + list);
    EXPECT_EQ(chats().size(), before);

    // "mostRecent": an orchestrator chat wins over a more recently active ordinary one.
    auto ordinary = create(backend.id);
    // The backend's only chat is an ordinary one, so mostRecent falls back to it and makes it an
    // orchestrator. That is what lets it win over the newer chat below.
    auto by_title = delegate("Refund order 5", "backend");
    EXPECT_EQ(by_title.session.id, ordinary.id);
    EXPECT_TRUE(by_title.session.orchestrator);
    auto newer = create(backend.id);
    prompt(newer.id, "busy elsewhere");
    ASSERT_TRUE(eventually([&] { return idle(newer.id) && !prompts(newer.id).empty(); }));
    // The target may be given as the workspace's id as well as its name, and newer's later
    // activity does not matter.
    EXPECT_EQ(delegate("Refund order 6", backend.id).session.id, ordinary.id);
}

TEST_F(Orchestration, ReportsWaitWhileTheOrchestratorIsAtItsSessionLimit) {
    // The first turn fails with a limit message that carries the reset time after the bar, and the
    // second answers normally. That lets one chat hit its limit and later deliver what was held.
    agent(R"({"turns": [[{"error": {"message": "Claude AI usage limit reached|4102444800"}}], [{"text": "ok"}]]})",
          "limited");
    auto orchestrator = create(main_ws.id, "limited");
    prompt(orchestrator.id, "hello");
    // Both conditions are needed: limitRetry shows the limit was recognised, and the activity
    // shows the failed turn is over. The worker must not report before that.
    ASSERT_TRUE(eventually([&] {
        auto c = chat(orchestrator.id);
        return c && c->limitRetry && c->activity != dom::AgentActivity::Working;
    }));

    // The last argument makes the limited chat the orchestrator of this workspace, which is why
    // the worker's report goes there.
    auto worker_ws = workspaces_testing::create_workspace(client, project.id, "worker", std::nullopt, orchestrator.id);
    auto worker = create(worker_ws.id);
    prompt(worker.id, "go");
    // The queue is kept in the store under the orchestrator's id, not the worker's.
    auto held = [&] { return host_store(host).get_text(store::Table::QueuedReports, orchestrator.id).has_value(); };
    ASSERT_TRUE(eventually(held));
    auto record = host_store(host).get<agents::report_queue::QueuedReports>(store::Table::QueuedReports, orchestrator.id);
    ASSERT_EQ(record->reports.size(), 1u);
    // The message gives seconds and the record keeps milliseconds, so 4102444800 is multiplied by
    // 1000.
    EXPECT_EQ(record->resetsAt, 4102444800000);
    EXPECT_TRUE(record->reports[0].back().starts_with("[mossy.gecko report: chat \""));
    std::string summary_tail = " finished \xC2\xB7 held until the session limit resets";
    bool noticed = false;
    // While the report is held, the orchestrator's journal shows a short notice that starts with
    // the worker's workspace name.
    for (const auto& n : notices(orchestrator.id))
        noticed = noticed || (n.starts_with("worker \xC2\xB7 ") && n.ends_with(summary_tail));
    EXPECT_TRUE(noticed);
    // Held: no report went to the agent.
    for (const auto& p : prompts(orchestrator.id))
        for (const auto& t : p)
            EXPECT_FALSE(t.starts_with("[mossy.gecko report:"));

    // A turn that ends normally delivers what was held, heading first.
    prompt(orchestrator.id, "carry on");
    // The delivery is a prompt with exactly two texts, the heading and then the held report
    // unchanged. The comparison uses the record read earlier, since the stored one is gone after
    // delivery.
    auto delivered = [&] {
        for (const auto& p : prompts(orchestrator.id))
            if (!p.empty() && p.front() == agents::report_queue::delivery_heading)
                return p.size() == 2 && p[1] == record->reports[0].back();
        return false;
    };
    ASSERT_TRUE(eventually(delivered));
    // Delivery must also remove the queue entry, or the same report could be sent again.
    EXPECT_FALSE(held());
}

} // namespace
} // namespace mgd::orchestration_testing

namespace mgd::orchestration_testing {
namespace {

TEST_F(Orchestration, AChatThatFailsReportsItsLastReplyAndTheError) {
    // The turn produces some text before the process crashes, so there is a last reply to report
    // beside the error.
    agent(R"({"turns": [[{"text": "Half of it is done."}, {"crash": 3}]]})", "crashing");
    auto orchestrator = create(main_ws.id);
    auto worker_ws = workspaces_testing::create_workspace(client, project.id, "fragile", std::nullopt, orchestrator.id);
    // Only the worker uses the crashing agent. The orchestrator keeps the default one and can
    // still take the report.
    auto worker = create(worker_ws.id, "crashing");
    prompt(worker.id, "try it");
    std::string report;
    ASSERT_TRUE(eventually([&] { return !(report = last_report(orchestrator.id)).empty(); }));
    EXPECT_NE(report.find("in workspace fragile (" + worker_ws.id + "), which you orchestrate, stopped with an error."),
              std::string::npos)
        << report;
    // The reply comes before the error, each after a blank line. The error's own words are left
    // unchecked.
    auto reply = report.find("\n\nHalf of it is done.\n\n[Error] ");
    EXPECT_NE(reply, std::string::npos) << report;
}

} // namespace
} // namespace mgd::orchestration_testing
