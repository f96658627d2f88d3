// The daemon's relay connection against the fake relay: registration, clients reaching the host
// only through the relay, redialling, and the URLs the host refuses or ignores.
#include <thread>

#include "mg_proto/domain/host.hpp"
#include "mgd/tests/relay/hosts.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::relay_testing {
namespace {

namespace dom = mg_proto::domain;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

class RelayTls : public ::testing::TestWithParam<FakeRelay::Tls> {};

TEST_P(RelayTls, ClientReachesTheHostOnlyThroughTheRelay) {
    FakeRelay relay(GetParam());
    // The test's own client trusts the test certificate the same way the daemon does.
    std::optional<testing::ScopedEnv> ca;
    if (GetParam() == FakeRelay::Tls::On) ca.emplace("MG_CA_FILE", relay.ca_file().c_str());
    auto host = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(host->host_id())) << host->process().err();
    EXPECT_EQ(relay.rejected_proofs(), 0);

    auto key = mg_crypto::KeyPair::generate();
    {
        // Paired by the token through the relay, like a phone that scanned the link.
        Client phone(connect_url(relay, *host), host->token(), key);
        auto info = mg_proto::json::from_value<dom::HostInfo>(phone.call(Request::make<K::HostInfo>()));
        EXPECT_EQ(info.hostId, host->host_id());
        EXPECT_EQ(info.relay, relay.url() + "/");
        auto devices = phone.call(Request::make<K::DevicesList>());
        EXPECT_NE(rpc_testing::text(devices).find(phone.device_id()), std::string::npos);
    }
    // Admitted by its stored key the second time.
    Client again(connect_url(relay, *host), std::nullopt, key);
    EXPECT_TRUE(again.call(Request::make<K::HostInfo>()).is_object());
    EXPECT_EQ(relay.spliced(), 2);

    // A stranger is refused through the relay as on the port.
    try {
        Client stranger(connect_url(relay, *host), std::nullopt);
        ADD_FAILURE() << "an unpaired client was let in";
    } catch (const mg_client::Rejected& r) {
        EXPECT_EQ(r.reason(), "unpaired");
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, RelayTls, ::testing::Values(FakeRelay::Tls::Off, FakeRelay::Tls::On));

TEST(Relay, RedialsAfterTheRelayDropsTheControlSocket) {
    FakeRelay relay;
    auto host = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(host->host_id()));
    Client phone(connect_url(relay, *host), host->token());

    relay.drop_host(host->host_id());
    ASSERT_TRUE(relay.wait_registered(host->host_id(), 2, 20s)) << host->process().err();
    EXPECT_NE(host->process().err().find("relay control socket closed"), std::string::npos);
    // A client that came in through the old control socket keeps its connection.
    EXPECT_TRUE(phone.call(Request::make<K::HostInfo>()).is_object());
    Client later(connect_url(relay, *host), host->token());
    EXPECT_TRUE(later.call(Request::make<K::HostInfo>()).is_object());
}

TEST(Relay, OffKeepsTheHostOffEveryRelay) {
    FakeRelay relay;
    Host host({"--relay-url", "off"});
    Client local(host, host.token());
    auto info = mg_proto::json::from_value<dom::HostInfo>(local.call(Request::make<K::HostInfo>()));
    EXPECT_EQ(info.relay, std::nullopt);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(relay.registrations(host.host_id()), 0);
    auto err = host.process().err();
    EXPECT_EQ(err.find("registered with relay"), std::string::npos) << err;
    EXPECT_EQ(err.find("relay connection failed"), std::string::npos) << err;
}

TEST(Relay, PlainWebSocketIsRefusedAwayFromLoopback) {
    // An address literal: refused before any packet leaves the machine.
    Host host({"--relay-url", "ws://192.0.2.1:9"});
    std::string err;
    for (int i = 0; i < 100 && err.find("relay connection failed") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        err = host.process().err();
    }
    EXPECT_NE(err.find("relay connection failed"), std::string::npos) << err;
    EXPECT_NE(err.find("is not encrypted"), std::string::npos) << err;
}

TEST(Relay, AConnectionIdThatIsNoPlainTokenIsNotDialled) {
    FakeRelay relay;
    auto host = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(host->host_id()));
    ASSERT_TRUE(relay.send_to_host(host->host_id(), R"({"type":"incoming","connectionId":"../host/x"})"));
    // The control session goes on: a client still gets through afterwards.
    Client phone(connect_url(relay, *host), host->token());
    EXPECT_TRUE(phone.call(Request::make<K::HostInfo>()).is_object());
    EXPECT_NE(host->process().err().find("unusable connection id"), std::string::npos);
    EXPECT_EQ(relay.registrations(host->host_id()), 1);
}

} // namespace
} // namespace mgd::relay_testing
