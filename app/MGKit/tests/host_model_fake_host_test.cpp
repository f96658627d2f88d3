// The host model against a host that misbehaves: records the app cannot read, a failing push
// registration, events that queued up while the snapshot loaded.
#include "host_model_fake_host.hpp"
#include "MGKit/Client/Clock.hpp"
#include "mg_crypto/base64.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

// Scripts a fake host's replies by method name in results, runs a HostModel against it and checks
// what the model keeps, skips, retries or reports. The replies a load needs are in place before
// start(), because the load begins asking for them as soon as it connects. A test then spins the
// event loop until the model reaches the awaited state, and reads its tables after that. Further
// events are pushed through the newest peer, so they arrive on the connection the model is using.
TEST_F(FakeHostModel, RecordsThatDoNotReadAreSkippedAndTheOptionalStepsAreBestEffort) {
    Workspace good;
    good.id = "w1";
    good.projectId = "p";
    good.worktreePath = "/w1";
    auto goodText = encodeRecordText(good);
    // The id changes too, so that reading this record by mistake would add a second workspace
    // rather than overwrite w1; the size check below then tells the two outcomes apart.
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
    // The model may have sent more than these by now, so only the front of the list is compared.
    // The size is asserted because the iterator range below would otherwise run past the end.
    ASSERT_GE(methods.size(), order.size());
    EXPECT_EQ(std::vector<std::string>(methods.begin(), methods.begin() + std::ptrdiff_t(order.size())), order);

    // An event the app cannot read is skipped; the next one applies on the same connection.
    auto& peer = *host.peers().back();
    peer.sendMessage(event("workspaceChanged", bad));
    peer.sendMessage(event("workspaceChanged", replaced(goodText, R"("/w1")", R"("/w1b")")));
    // Events apply in order, so seeing /w1b means the unreadable one before it was already dealt
    // with.
    ASSERT_TRUE(spinUntil([&] { return m.workspaces().at("w1").worktreePath == "/w1b"; }));
    EXPECT_TRUE(m.isConnected());
    // Still the first connection: the model did not drop it and load again to get past the bad
    // event.
    EXPECT_EQ(host.connections(), 1);
    m.stop();
}

TEST_F(FakeHostModel, EventsQueuedDuringTheLoadRaiseNoAlerts) {
    // The chat loads as Working, so the Idle that follows is the kind of change that raises a
    // finished alert on a live connection.
    results["sessionsList"] = "[" + encodeRecordText(chat("c", AgentActivity::Working)) + "]";
    // While the load is under way the chat finishes: that is history by the time it is applied.
    before = [](FakeHost::Peer& p, const FakeHost::Request& r) {
        // friendsGet comes well after sessionsList in the load order, so the event meets a session
        // list that was already answered.
        if (r.method == "friendsGet") p.sendMessage(event("sessionChanged", encodeRecordText(chat("c", AgentActivity::Idle))));
    };
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    std::vector<SessionAlert> alerts;
    m.onSessionAlert = [&](const AgentSession&, SessionAlert a) { alerts.push_back(a); };
    m.start();
    // The connection is tested first: at() throws for a chat that is not in the table yet.
    ASSERT_TRUE(spinUntil([&] { return m.isConnected() && m.sessions().at("c").activity == AgentActivity::Idle; }));
    EXPECT_TRUE(alerts.empty());

    auto& peer = *host.peers().back();
    peer.sendMessage(event("sessionChanged", encodeRecordText(chat("c", AgentActivity::Working))));
    peer.sendMessage(event("sessionChanged", encodeRecordText(chat("c", AgentActivity::Error))));
    ASSERT_TRUE(spinUntil([&] { return !alerts.empty(); }));
    // Comparing the whole list also shows that neither the queued Idle nor the step to Working
    // added an alert.
    EXPECT_EQ(alerts, std::vector<SessionAlert>{SessionAlert::failed});
    m.stop();
}

TEST_F(FakeHostModel, AFailedLoadRetriesUntilTheHostComesRight) {
    results.erase("preferencesGet"); // a null where a record is required fails the load
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    HostModelTimings t;
    // Without this each retry would wait three seconds, and four attempts would make the test
    // slow.
    t.retry = 10ms;
    m.setTimings(t);
    m.start();
    // Each attempt shows connecting first, so the fourth one is awaited to its failure.
    ASSERT_TRUE(spinUntil(
        [&] { return m.connections() >= 4 && m.state().kind == ConnectionState::Case::disconnected; }));
    EXPECT_FALSE(m.state().reason.isEmpty());
    EXPECT_FALSE(m.hasConnection());
    // The host comes right: the next attempt connects.
    results["preferencesGet"] = encodeRecordText(UserPreferences{{}, 86400, 0});
    // Nothing calls the model here; its own retry picks up the corrected reply.
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));
    m.stop();
    // Gives anything still pending after stop() time to run before the state is read.
    spinFor(50ms);
    EXPECT_TRUE(m.isConnected()); // stopping changes no state
}

TEST_F(FakeHostModel, ARemoteRecordTakesTheRelayItsHostAnnouncesOrNone) {
    const QUrl stored("wss://relay.example/");
    auto infoWith = [](std::optional<std::string> relay) {
        HostInfo i;
        i.hostId = "h";
        i.hostName = "Fake";
        i.version = "1";
        i.relay = std::move(relay);
        return encodeRecordText(i);
    };
    struct Case {
        const char* name;
        std::string info;
        // The relay the model's record should hold after the load; nullopt means the stored one is
        // dropped.
        std::optional<QUrl> relay;
    };
    const std::vector<Case> cases{
        {"the same relay", infoWith("wss://relay.example/"), stored},
        {"another relay", infoWith("wss://other.example/"), QUrl("wss://other.example/")},
        {"no relay", infoWith(std::nullopt), std::nullopt},
        {"a relay that does not read", infoWith("not a relay"), std::nullopt},
        {"no info", "null", std::nullopt},
    };
    // With a readable info the load asks for the Unity states as well, so this reply has to exist.
    results["unityStatesList"] = "[]";
    for (const auto& c : cases) {
        results["hostInfo"] = c.info;
        auto r = record();
        r.isLocal = false;
        r.id = "h";
        // The record carries the fake host's real public key, and above it the id that the infos
        // name.
        r.hostKey = mg_crypto::base64_encode(host.key().public_key());
        r.relay = stored;
        HostModel m(r, mg_crypto::KeyPair::generate(), "t");
        int changes = 0;
        m.onRecordChanged = [&](const HostRecord&) { ++changes; };
        m.start();
        ASSERT_TRUE(spinUntil([&] { return m.isConnected(); })) << c.name << ": " << m.state().reason.toStdString();
        EXPECT_EQ(m.record().relay, c.relay) << c.name;
        // A record change is reported once if the relay differs from the stored one. The same
        // relay gives 0; a missing info clears it, and nullopt differs from stored, so that gives
        // 1.
        EXPECT_EQ(changes, c.relay == stored ? 0 : 1) << c.name;
        m.stop();
    }
}

TEST_F(FakeHostModel, EveryFailedAttemptWaitsTheSameThreeSeconds) {
    results.erase("preferencesGet");
    // Declared before the model, which is handed a pointer to it, so that the clock is destroyed
    // after the model.
    ManualClock clock;
    HostModelTimings t;
    t.clock = &clock;
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.setTimings(t);
    m.start();
    // Each round waits for the failure first, since the wait counts from there. At 2999 ms the
    // count must still equal attempt, and one more millisecond lets the next round see attempt +
    // 1. A wait that grew would stall the second round.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        ASSERT_TRUE(spinUntil([&] {
            return m.connections() == attempt && m.state().kind == ConnectionState::Case::disconnected;
        })) << "attempt " << attempt << ": " << m.connections() << " " << m.state().reason.toStdString();
        clock.advance(2999ms);
        // Real time passes here so that a retry due too early would get to run and be counted.
        spinFor(30ms);
        ASSERT_EQ(m.connections(), attempt);
        clock.advance(1ms);
    }
    ASSERT_TRUE(spinUntil([&] { return m.connections() == 5; }));
    m.stop();
}

} } // namespace
} // namespace mgkit::testing
