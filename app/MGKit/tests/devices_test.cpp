// Paired devices and host links: the pure members, and the operations against the real mgd.
#include "client_support.hpp"
#include <QTcpServer>

#include "MGKit/Client/Devices.hpp"
#include "MGKit/Client/HostDialer.hpp"
#include "connection_fake_host.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "mg_crypto/base64.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using mg_crypto::KeyPair;
using namespace std::chrono_literals;

// A linkedHost makes the entry a host link with an id derived from that name, such as "id-Studio",
// and with no endpoints or relay.
Device device(std::string key, std::string name, std::optional<std::string> linkedHost = std::nullopt) {
    Device d;
    d.publicKey = std::move(key);
    d.name = std::move(name);
    if (linkedHost) d.hostLink = HostLink{"id-" + *linkedHost, *linkedHost, "k", {}, std::nullopt};
    return d;
}

TEST(Devices, TitlesAndOrder) {
    auto link = device("k3", "relay entry", std::string("Studio"));
    // For a host link both texts come from the linked host's name, not from the device entry's own
    // "relay entry".
    EXPECT_EQ(title(link), "Host link: Studio");
    EXPECT_EQ(displayName(link), "Studio");
    Device seen;
    seen.lastSeenAt = 1500;
    EXPECT_EQ(lastSeen(seen).time_since_epoch(), 1500ms);
    PairingInvite invite{"t", 1500, "u"};
    EXPECT_EQ(expiresAt(invite).time_since_epoch(), 1500ms);
    // The caller's own key comes first even though "zz" is last by name. The rest go by name, so
    // both "A" entries precede "b", and k2 stays ahead of k4.
    auto sorted = sortedDevices({device("k1", "b"), device("k2", "A"), device("me", "zz"), device("k4", "A")}, "me");
    std::vector<std::string> keys;
    for (const auto& d : sorted) keys.push_back(d.publicKey);
    EXPECT_EQ(keys, (std::vector<std::string>{"me", "k2", "k4", "k1"}));
    EXPECT_TRUE(sortedDevices({}, "me").empty());
}

TEST(Devices, HostLinksAndIntroductions) {
    HostInfo info;
    info.hostId = "abc";
    info.hostName = "Studio";
    info.relay = "https://relay.example";
    HostRecord record{"local", "me", std::nullopt, {QUrl("ws://127.0.0.1:7000")}, QUrl("https://other.example"), std::nullopt, true};
    // Without a host key there is nothing for another device to verify the host by, so no link is
    // made.
    EXPECT_FALSE(hostLinkFor(record, info));
    record.hostKey = "key=";
    auto link = hostLinkFor(record, info);
    ASSERT_TRUE(link);
    // The id and relay come from what the host reports, "abc" and relay.example, and not from the
    // record's "local" and other.example; the endpoints come from the record.
    EXPECT_EQ(link->hostId, "abc");
    EXPECT_EQ(link->endpoints, std::vector<std::string>{"ws://127.0.0.1:7000"});
    EXPECT_EQ(link->relay, "https://relay.example");

    auto l = [](std::string id) { return HostLink{id, "n" + id, "k", {}, std::nullopt}; };
    // Each existing host is told of the new one and the new one of each existing host, so two
    // others give four pairs, written as recipient and then the host introduced.
    auto intro = introductions(l("A"), {l("B"), l("C")});
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& i : intro) pairs.emplace_back(i.recipientId, i.link.hostId);
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"A", "B"}, {"B", "A"}, {"A", "C"}, {"C", "A"}}));
    // A host is never introduced to itself: A is skipped in the list and only the two pairs with B
    // remain.
    EXPECT_EQ(introductions(l("A"), {l("A"), l("B")}).size(), 2u);
    EXPECT_TRUE(introductions(l("A"), {}).empty());
}

TEST(Devices, ListRevokeAndLinkOnTheRealDaemon) {
    Daemon d;
    auto me = KeyPair::generate(), phone = KeyPair::generate();
    auto c = await(HostConnection::connect(d.options(me, d.token())));
    // Connecting once with the token is enough to register the phone; its entry outlives the
    // closed connection, so the list holds two devices.
    auto p = await(HostConnection::connect(d.options(phone, d.token())));
    p->close();
    auto list = await(devices::load(c.get()));
    ASSERT_EQ(list.size(), 2u);
    auto mine = DeviceIdentity::publicKeyText(me);
    EXPECT_EQ(sortedDevices(list, mine).front().publicKey, mine);

    Device phoneDevice;
    for (const auto& dev : list)
        if (dev.publicKey != mine) phoneDevice = dev;
    // A successful revoke returns the list as reloaded afterwards, now without the phone.
    auto after = await(devices::revoke(c.get(), phoneDevice));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size(), 1u);
    // No token is passed this time, so the phone has only its key to be admitted by, and that was
    // just revoked.
    EXPECT_EQ(failureOf(HostConnection::connect(d.options(phone))), "The host rejected the connection: unpaired");

    auto other = KeyPair::generate();
    HostLink link{mg_crypto::host_id_for(other.public_key()), "Other", mg_crypto::base64_encode(other.public_key()),
                  {"ws://127.0.0.1:1"}, std::nullopt};
    // This daemon does not take host links yet: its refusal reaches the caller as its own text.
    std::optional<std::vector<Device>> withLink;
    // Stays empty unless the host refuses. If the add succeeded but its reload failed, withLink
    // would be empty too, and the comparison with the refusal text below would fail the test.
    std::string refusal;
    try {
        withLink = await(devices::addHostLink(c.get(), link, true));
    } catch (const HostConnectionError& e) {
        EXPECT_EQ(e.errorCase(), HostConnectionError::Case::Remote);
        refusal = e.what();
    }
    if (withLink) {
        bool found = false;
        for (const auto& dev : *withLink)
            if (dev.hostLink && dev.hostLink->hostId == link.hostId) found = title(dev) == "Host link: Other";
        EXPECT_TRUE(found);
    } else {
        EXPECT_EQ(refusal, "hostLinkAdd is not available on this host yet");
    }
    // A refused request fails by itself and leaves the connection usable, which the next call
    // relies on.
    EXPECT_TRUE(c->isOpen());

    await(devices::revokeThisDevice(c.get(), mine));
    c->close();
    // A closed connection and a null one fail with the same text, so callers need no null check of
    // their own.
    EXPECT_EQ(failureOf(devices::load(c.get())), "The connection closed.");
    EXPECT_EQ(failureOf(devices::load(nullptr)), "The connection closed.");
}

} } // namespace
} // namespace mgkit::testing

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

// The invite the daemon makes, read as the app reads it, pairs a new device through the dialer.
TEST(Devices, APairingInviteFromTheDaemonPairsThroughItsLink) {
    Daemon d;
    auto admin = await(HostConnection::connect(d.options(KeyPair::generate(), d.token())));
    auto invite = await(admin->request<PairingInvite>(HostRequest::pairingCreate));
    const auto now = std::chrono::system_clock::now();
    // The bounds allow a minute either way around a lifetime of 15 minutes, so small delays
    // between the daemon's clock reading and this one do not matter.
    EXPECT_GT(expiresAt(invite), now + 14min);
    EXPECT_LT(expiresAt(invite), now + 16min);
    auto record = HostRecord::fromPairingLink(invite.url);
    ASSERT_TRUE(record) << invite.url;
    EXPECT_EQ(record->id, d.hostId());
    EXPECT_EQ(record->hostKey, d.hostKey());
    EXPECT_EQ(record->pairingToken, invite.token);
    EXPECT_TRUE(record->isPairing());
    record->endpoints = {d.url()}; // the link names the host by its .local name
    auto phone = KeyPair::generate();
    auto c = await(HostDialer::dial(*record, phone, "phone"));
    EXPECT_EQ(c->hostHello().hostId, d.hostId());
    auto devices = await(devices::load(c.get()));
    // The admin and the phone, each registered by its own token.
    EXPECT_EQ(devices.size(), 2u);
    c->close();
    // Paired for good: the key alone admits it, the used token admits nobody else.
    record->pairingToken.reset();
    await(HostDialer::dial(*record, phone, "phone"))->close();
    // The copy carries the used token with a newly generated key, so only a token that still
    // worked could let it in.
    HostRecord stranger = *record;
    stranger.pairingToken = invite.token;
    EXPECT_EQ(failureOf(HostDialer::dial(stranger, KeyPair::generate(), "other")), "The host rejected the connection: unpaired");
    admin->close();
}

TEST(Devices, ARevocationStandsWhenTheReloadAfterItFails) {
    FakeHost host;
    std::vector<std::string> methods;
    // The revocation itself succeeds with null, while the list that follows is an object that
    // cannot be read as a list of devices.
    host.onRequest = [&](FakeHost::Peer& p, const FakeHost::Request& r) {
        methods.push_back(r.method);
        p.reply(r.id, r.method == "devicesList" ? "{\"not\":\"a list\"}" : "null");
    };
    auto c = await(HostConnection::connect(ConnectOptions{host.url(), KeyPair::generate(), "t"}));
    auto after = await(devices::revoke(c.get(), device("k1", "phone")));
    // An empty result means the change was made but the new list is unknown. Throwing here would
    // make a completed revocation look like a failed one.
    EXPECT_FALSE(after);
    EXPECT_EQ(methods, (std::vector<std::string>{"deviceRevoke", "devicesList"}));
    EXPECT_FALSE(await(devices::addHostLink(c.get(), HostLink{"h", "n", "k", {}, std::nullopt}, false)));
    // Passing false asks for no reload: with one, the last method recorded would be devicesList.
    EXPECT_EQ(methods.back(), "hostLinkAdd");
    c->close();
}

TEST(Devices, ACancelledAttemptEndsWithItsOwnText) {
    // The system completes the TCP connection for a listening socket, but nothing here answers the
    // WebSocket handshake, so the attempt stays pending until it is cancelled.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    ConnectOptions o{QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(silent.serverPort())), KeyPair::generate(), "t"};
    o.cancel = std::make_shared<ConnectCancel>();
    auto out = std::make_shared<std::string>();
    // Both parameters are taken by value so that they live in the coroutine's frame. The shared
    // string also stays valid if the test returns early while the attempt is still running.
    auto run = [](ConnectOptions o, std::shared_ptr<std::string> out) -> QCoro::Task<void> {
        try {
            auto c = co_await HostConnection::connect(std::move(o));
            *out = "connected";
        } catch (const std::exception& e) {
            *out = e.what();
        }
    };
    run(o, out);
    spinFor(100ms);
    // The options passed to run were a copy, but the copy shares this cancel object, so the call
    // reaches the running attempt.
    o.cancel->cancel();
    ASSERT_TRUE(spinUntil([&] { return !out->empty(); }, 2s));
    EXPECT_EQ(*out, "The connection attempt was cancelled.");
}

} } // namespace
} // namespace mgkit::testing
