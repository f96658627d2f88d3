// The host model against a host that misbehaves: records the app cannot read, a failing push
// registration, events that queued up while the snapshot loaded.
#include "host_model_fake_host.hpp"

namespace mgkit::testing {
namespace {

TEST_F(FakeHostModel, RecordsThatDoNotReadAreSkippedAndTheOptionalStepsAreBestEffort) {
    Workspace good;
    good.id = "w1";
    good.projectId = "p";
    good.worktreePath = "/w1";
    auto goodText = encodeRecordText(good);
    auto bad = replaced(replaced(goodText, R"("w1")", R"("w2")"), R"("status":"done")", R"("status":"someday")");
    ASSERT_NE(bad, goodText);
    results["workspacesList"] = "[" + goodText + "," + bad + "]";

    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.pushRegistration = PushRegistration{"token", "production", "topic"};
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    EXPECT_EQ(m.workspaces().size(), 1u);
    EXPECT_TRUE(m.workspaces().contains("w1"));
    EXPECT_FALSE(m.info());
    // In order, one at a time; no Unity states without an info; the failed push did not stop it.
    const std::vector<std::string> order{"hostInfo",        "projectsList",    "workspacesList",     "foldersList",
                                         "sessionsList",    "terminalsList",   "panelsList",         "schedulesList",
                                         "inboxList",       "viewsList",       "preferencesGet",     "browserControlGet",
                                         "hostSettingsGet", "claudeAccountsList", "liveActivityGet", "friendsGet",
                                         "deviceRegisterPush"};
    ASSERT_GE(methods.size(), order.size());
    EXPECT_EQ(std::vector<std::string>(methods.begin(), methods.begin() + std::ptrdiff_t(order.size())), order);

    // An event the app cannot read is skipped; the next one applies on the same connection.
    auto& peer = *host.peers().back();
    peer.sendMessage(event("workspaceChanged", bad));
    peer.sendMessage(event("workspaceChanged", replaced(goodText, R"("/w1")", R"("/w1b")")));
    ASSERT_TRUE(spinUntil([&] { return m.workspaces().at("w1").worktreePath == "/w1b"; }));
    EXPECT_TRUE(m.isConnected());
    EXPECT_EQ(host.connections(), 1);
    m.stop();
}

TEST_F(FakeHostModel, EventsQueuedDuringTheLoadRaiseNoAlerts) {
    results["sessionsList"] = "[" + encodeRecordText(chat("c", AgentActivity::Working)) + "]";
    // While the load is under way the chat finishes: that is history by the time it is applied.
    before = [](FakeHost::Peer& p, const FakeHost::Request& r) {
        if (r.method == "friendsGet") p.sendMessage(event("sessionChanged", encodeRecordText(chat("c", AgentActivity::Idle))));
    };
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    std::vector<SessionAlert> alerts;
    m.onSessionAlert = [&](const AgentSession&, SessionAlert a) { alerts.push_back(a); };
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected() && m.sessions().at("c").activity == AgentActivity::Idle; }));
    EXPECT_TRUE(alerts.empty());

    auto& peer = *host.peers().back();
    peer.sendMessage(event("sessionChanged", encodeRecordText(chat("c", AgentActivity::Working))));
    peer.sendMessage(event("sessionChanged", encodeRecordText(chat("c", AgentActivity::Error))));
    ASSERT_TRUE(spinUntil([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts, std::vector<SessionAlert>{SessionAlert::failed});
    m.stop();
}

TEST_F(FakeHostModel, AFailedLoadRetriesAndTheRetryBacksOff) {
    results.erase("preferencesGet"); // a null where a record is required fails the load
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    HostModelTimings t;
    t.retry = 10ms;
    t.retryMax = 40ms;
    m.setTimings(t);
    m.start();
    // Each attempt shows connecting first, so the fourth one is awaited to its failure.
    ASSERT_TRUE(spinUntil(
        [&] { return m.connections() >= 4 && m.state().kind == ConnectionState::Case::disconnected; }));
    EXPECT_FALSE(m.state().reason.isEmpty());
    EXPECT_FALSE(m.hasConnection());
    // The host comes right: the next attempt connects.
    results["preferencesGet"] = encodeRecordText(UserPreferences{{}, 86400, 0});
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    m.stop();
    spinFor(50ms);
    EXPECT_TRUE(m.isConnected()); // stopping changes no state
}

} // namespace
} // namespace mgkit::testing
