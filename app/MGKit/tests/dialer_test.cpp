// The dialer over real sockets: a fake host standing in for the relay, refused and silent
// addresses for the direct ones.
#include <QTcpServer>

#include "client_support.hpp"
#include "connection_fake_host.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Client/HostDialer.hpp"
#include "mg_crypto/base64.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using mg_crypto::KeyPair;

// A port nothing listens on.
QUrl refused() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    auto port = s.serverPort();
    s.close();
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port));
}

// Accepts connections and never answers.
struct Silent {
    QTcpServer server;
    Silent() { server.listen(QHostAddress::LocalHost, 0); }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())); }
};

// The relay's connect URL is the relay base URL with "/connect/<id>": the fake host serves any path.
HostRecord recordFor(const FakeHost& relay, std::vector<QUrl> direct, std::optional<std::string> token = std::nullopt) {
    HostRecord r;
    r.id = mg_crypto::host_id_for(relay.key().public_key());
    r.name = "remote";
    r.hostKey = mg_crypto::base64_encode(relay.key().public_key());
    r.endpoints = std::move(direct);
    r.relay = relay.url();
    r.pairingToken = std::move(token);
    return r;
}

// Dials the record on the manual clock with the silent address holding the attempt: the relay is
// not tried a millisecond before `at`, and wins once the clock gets there.
HostConnection::Pointer relayWinsAt(const HostRecord& record, DialTimings t, const FakeHost& relay, Silent& silent,
                                    std::chrono::milliseconds at) {
    ManualClock clock;
    t.clock = &clock;
    Started<HostConnection::Pointer> dial(HostDialer::dial(record, KeyPair::generate(), "t", t));
    EXPECT_TRUE(spinUntil([&] { return silent.server.hasPendingConnections(); }));
    clock.advance(at - 1ms);
    spinFor(50ms);
    EXPECT_EQ(relay.connections(), 0);
    clock.advance(1ms);
    auto c = dial.get();
    EXPECT_EQ(relay.connections(), 1);
    return c;
}

TEST(HostDialer, TheRelayStartsAsSoonAsEveryDirectAddressFailed) {
    FakeHost relay;
    DialTimings t;
    t.headStart = 20s;
    QElapsedTimer clock;
    clock.start();
    auto c = await(HostDialer::dial(recordFor(relay, {refused(), refused()}), KeyPair::generate(), "t", t));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(relay.connections(), 1);
    c->close();
}

TEST(HostDialer, ASilentDirectAddressLosesToTheRelayAfterTheHeadStart) {
    FakeHost relay;
    Silent silent;
    // The head start is 2.5 s to the millisecond.
    auto c = relayWinsAt(recordFor(relay, {silent.url()}), DialTimings{}, relay, silent, 2500ms);
    EXPECT_EQ(c->hostHello().hostName, "fake host");
    EXPECT_TRUE(c->isOpen());
    c->close();
}

TEST(HostDialer, BothConnectingKeepsOneAndClosesTheOther) {
    FakeHost host;
    DialTimings t;
    t.headStart = 0ms;
    auto c = await(HostDialer::dial(recordFor(host, {host.url()}), KeyPair::generate(), "t", t));
    EXPECT_TRUE(c->isOpen());
    spinFor(200ms);
    int open = 0;
    for (auto& p : host.peers())
        if (p->socket->state() == QAbstractSocket::ConnectedState) ++open;
    EXPECT_EQ(open, 1);
    c->close();
}

TEST(HostDialer, APairingRecordGoesInOrderRelayLast) {
    FakeHost relay;
    DialTimings t;
    t.headStart = 0ms;
    t.handshakeTimeout = 300ms;
    Silent silent;
    auto record = recordFor(relay, {refused(), silent.url()}, std::string("invite"));
    ASSERT_TRUE(record.isPairing());
    // The silent address has its whole limit, not a moment less, before the relay is tried.
    auto c = relayWinsAt(record, t, relay, silent, 300ms);
    c->close();
}

TEST(HostDialer, FailuresAndRecordsWithoutAddresses) {
    HostRecord none{"h", "n", std::nullopt, {}, std::nullopt, std::nullopt, false};
    EXPECT_EQ(failureOf(HostDialer::dial(none, KeyPair::generate(), "t")), "The connection closed.");

    FakeHost relay;
    auto onlyRelay = recordFor(relay, {});
    auto c = await(HostDialer::dial(onlyRelay, KeyPair::generate(), "t"));
    c->close();

    auto wrongKey = recordFor(relay, {refused()});
    wrongKey.hostKey = mg_crypto::base64_encode(KeyPair::generate().public_key());
    EXPECT_EQ(failureOf(HostDialer::dial(wrongKey, KeyPair::generate(), "t")), "The host's key does not match the paired key.");

    HostRecord local{"local", "me", std::nullopt, {refused()}, std::nullopt, std::string("tok"), true};
    EXPECT_NE(failureOf(HostDialer::dial(local, KeyPair::generate(), "t")), "");
}

TEST(HostDialer, ACancelEndsEveryAttemptUnderWay) {
    struct Case {
        const char* name;
        bool relay; // a relay to race beside the silent direct address
    };
    const Case cases[] = {{"in order", false}, {"racing the relay", true}};
    for (const auto& c : cases) {
        FakeHost relay;
        relay.hello = FakeHost::Hello::Silent;
        Silent silent;
        auto record = recordFor(relay, {silent.url()});
        if (!c.relay) record.relay.reset();
        ManualClock clock; // no limit or head start runs out by itself
        DialTimings t;
        t.clock = &clock;
        t.headStart = 0ms;
        auto cancel = std::make_shared<ConnectCancel>();
        Started<HostConnection::Pointer> dial(HostDialer::dial(record, KeyPair::generate(), "t", t, cancel));
        EXPECT_TRUE(spinUntil([&] { return silent.server.hasPendingConnections(); })) << c.name;
        if (c.relay) {
            clock.advance(0ms); // the head start is over
            EXPECT_TRUE(spinUntil([&] { return relay.connections() == 1; })) << c.name;
        }
        cancel->cancel();
        EXPECT_EQ(dial.failure(2s), "The connection attempt was cancelled.") << c.name;
        if (c.relay) {
            EXPECT_TRUE(spinUntil([&] { return relay.peers()[0]->socket->state() != QAbstractSocket::ConnectedState; }, 2s))
                << c.name;
        }
    }
}

} } // namespace
} // namespace mgkit::testing
