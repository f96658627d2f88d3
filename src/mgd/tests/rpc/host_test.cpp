// Host, pairing and device requests, and the dispatch's own refusals, against the real daemon.
#include "client.hpp"

#include "mg_proto/domain/host.hpp"

namespace mgd::rpc_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using K = RequestKind;

TEST(HostRequests, HostInfoDescribesThisHost) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> relay;
    };
    // Without relay arguments no relay is reported. With both addresses given, the public one is
    // reported in place of the one the daemon itself was told to use.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"--relay-url", "wss://127.0.0.1:1"}, "wss://127.0.0.1:1"},
        {{"--relay-url", "wss://127.0.0.1:1", "--relay-public-url", "wss://public.example"}, "wss://public.example"},
    };
    for (const auto& c : cases) {
        // The arguments are fixed when the daemon starts, so each case runs a host of its own.
        Host host(c.args);
        Client client(host, host.token());
        auto info = mg_proto::json::from_value<dom::HostInfo>(client.call(Request::make<K::HostInfo>()));
        EXPECT_EQ(info.hostId, host.host_id());
        EXPECT_EQ(info.hostName, "test-host");
        // Written out as text, so this line has to follow when the daemon's version changes.
        EXPECT_EQ(info.version, "0.1.19");
        EXPECT_EQ(info.kind, dom::build_host_kind());
        EXPECT_EQ(info.relay, c.relay);
        EXPECT_EQ(info.rateLimits, std::nullopt);
    }
}

TEST(HostRequests, KindsWithoutTheirSubsystemAndPeerKindsAreRefused) {
    Host host;
    Client client(host, host.token());
    struct Case {
        Request request;
        std::string message;
    };
    // The caller is an own device, the mirror of the friend's case in the in-process tests: peer
    // kinds are refused because of who asks, FriendSearch because of how the host was started.
    const Case cases[] = {
        // Every kind is served now; the friends kinds need the relay this host runs without.
        {Request::make<K::FriendSearch>(req::FriendSearch{"ann"}), "this host uses no relay, which friends need"},
        {Request::make<K::PeerProjects>(), "only friends' hosts make peer requests"},
        {Request::make<K::PeerCancel>(req::SessionRef{"c1"}), "only friends' hosts make peer requests"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.failure(c.request), c.message) << c.request.method();
    // The connection stays usable after refusals.
    EXPECT_TRUE(client.call(Request::make<K::ProjectsList>()).is_array());
}

TEST(HostRequests, LiveActivityStartsEmpty) {
    Host host;
    Client client(host, host.token());
    auto state = mg_proto::json::from_value<mg_proto::live_activity::LiveActivityState>(
        client.call(Request::make<K::LiveActivityGet>()));
    // Compared with a default-constructed state, so a field added to the type is covered as long
    // as its default means empty.
    EXPECT_EQ(state, mg_proto::live_activity::LiveActivityState{});
}

TEST(HostRequests, PairingCreateMakesAnInviteThatAdmitsOnce) {
    Host host;
    Client client(host, host.token());
    auto invite = mg_proto::json::from_value<dom::PairingInvite>(client.call(Request::make<K::PairingCreate>()));
    EXPECT_EQ(invite.token.size(), 32u);
    EXPECT_NE(invite.url.find("token=" + invite.token), std::string::npos) << invite.url;
    EXPECT_GT(invite.expiresAt, 0);

    // The first use pairs the phone and consumes the invite. The second attempt fails in the
    // constructor, which is where a Client connects, even though the phone is still connected.
    Client phone(host, invite.token);
    EXPECT_TRUE(phone.call(Request::make<K::HostInfo>()).is_object());
    EXPECT_THROW(Client(host, invite.token), mg_client::Rejected);
}

TEST(HostRequests, PushRegistrationIsTheCallersOwnAndNullClearsIt) {
    Host host;
    Client client(host, host.token());
    Client other(host, host.token());
    // Fetches the list anew on each call, so every check sees the daemon's current state and not
    // an earlier copy.
    auto device_of = [&](const std::string& id) {
        auto list = mg_proto::json::from_value<std::vector<dom::Device>>(client.call(Request::make<K::DevicesList>()));
        for (auto& d : list)
            if (d.publicKey == id)
                return std::optional<dom::Device>(d);
        return std::optional<dom::Device>();
    };
    // The request carries no device id, so the daemon must take the device from the connection.
    // The other client's entry staying empty shows that it did.
    dom::PushRegistration reg{"tok", "production", "app.topic"};
    EXPECT_TRUE(client.call(Request::make<K::DeviceRegisterPush>(req::DeviceRegisterPush{reg})).is_null());
    EXPECT_EQ(device_of(client.device_id())->push, reg);
    EXPECT_EQ(device_of(other.device_id())->push, std::nullopt);
    EXPECT_TRUE(client.call(Request::make<K::DeviceRegisterPush>(req::DeviceRegisterPush{std::nullopt})).is_null());
    EXPECT_EQ(device_of(client.device_id())->push, std::nullopt);
}

// Every connection of a revoked device ends, also one that never sent a request; other
// devices keep theirs.
TEST(HostRequests, RevokingADeviceEndsEveryConnectionOfIt) {
    Host host;
    Client admin(host, host.token());
    Client laptop(host, host.token());
    // Two connections with one key are one device. The second needs no token because the first has
    // already paired the key, so the order of these two clients matters.
    const auto phone_key = mg_crypto::KeyPair::generate();
    Client phone(host, host.token(), phone_key);
    Client phone_again(host, std::nullopt, phone_key);
    auto ids = [&] {
        std::vector<std::string> out;
        for (auto& d : mg_proto::json::from_value<std::vector<dom::Device>>(admin.call(Request::make<K::DevicesList>())))
            out.push_back(d.publicKey);
        return out;
    };
    // Four connections give three entries, in the order in which the devices were paired.
    EXPECT_EQ(ids(), (std::vector<std::string>{admin.device_id(), laptop.device_id(), phone.device_id()}));

    EXPECT_TRUE(admin.call(Request::make<K::DeviceRevoke>(req::DeviceRevoke{phone.device_id()})).is_null());
    // Waiting on both matters: phone_again never sent a request, so its end cannot come from a
    // refused one.
    phone.wait_closed();
    phone_again.wait_closed();
    EXPECT_EQ(ids(), (std::vector<std::string>{admin.device_id(), laptop.device_id()}));
    // Without a token the key is nobody now.
    EXPECT_THROW(Client(host, std::nullopt, phone_key), mg_client::Rejected);
    EXPECT_TRUE(laptop.call(Request::make<K::HostInfo>()).is_object());
    // Revoking an id that does not exist succeeds.
    EXPECT_TRUE(admin.call(Request::make<K::DeviceRevoke>(req::DeviceRevoke{"nobody"})).is_null());
}

TEST(HostRequests, ADeviceThatRevokesItselfGetsItsReplyThenLosesItsConnections) {
    Host host;
    Client laptop(host, host.token());
    const auto key = mg_crypto::KeyPair::generate();
    Client self(host, host.token(), key);
    // An idle second connection of the same key, so the revoke has to end more than the connection
    // it came in on.
    Client self_idle(host, std::nullopt, key);

    // The null reply must arrive before the close; closing first would make this call throw
    // instead.
    EXPECT_TRUE(self.call(Request::make<K::DeviceRevoke>(req::DeviceRevoke{self.device_id()})).is_null());
    self.wait_closed();
    self_idle.wait_closed();
    EXPECT_THROW(self.call(Request::make<K::HostInfo>()), mg_client::ConnectionClosed);

    EXPECT_TRUE(laptop.call(Request::make<K::HostInfo>()).is_object());
    auto devices = mg_proto::json::from_value<std::vector<dom::Device>>(laptop.call(Request::make<K::DevicesList>()));
    // Stops the test here on a wrong count, since the next line reads the first element.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].publicKey, laptop.device_id());
}

TEST(HostRequests, DaemonShutdownAnswersThenExits) {
    Host host;
    Client client(host, host.token());
    EXPECT_TRUE(client.call(Request::make<K::DaemonShutdown>()).is_null());
    // Waiting for the exit comes first, so the log searched below is complete. Zero means an
    // orderly end, not a crash or a signal.
    EXPECT_EQ(host.process().wait(), 0);
    EXPECT_NE(host.process().err().find("shutting down on client request"), std::string::npos)
        << host.process().err();
    // The client's event stream ends with the connection instead of waiting for ever.
    try {
        // Has to throw. Returning an event would be recorded as a failure, and the exact message
        // is compared in the handler.
        client.next_event();
        ADD_FAILURE() << "an event after the daemon ended";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "event stream ended or lagged");
    }
}

} // namespace
} // namespace mgd::rpc_testing
