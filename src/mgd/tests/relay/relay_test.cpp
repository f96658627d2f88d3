// The daemon's relay connection against the fake relay: registration, clients reaching the host
// only through the relay, redialling, and the URLs the host refuses or ignores.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "mg_proto/domain/host.hpp"
#include "mgd/server/handler.hpp"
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

// A client of the relay that opens its WebSocket to the host's connect path and never says hello.
class SilentRelayed {
public:
    SilentRelayed(std::uint16_t port, const std::string& host_id) {
        boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"), port);
        ws_.next_layer().connect(at);
        ws_.handshake("127.0.0.1:" + std::to_string(port), "/connect/" + host_id);
    }
    // Whether the relay ended it (or sent anything, which only an end can be) within `ms`.
    bool ended_within(int ms) {
        pollfd p{ws_.next_layer().native_handle(), POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{io_};
};

std::size_t open_descriptors(pid_t pid) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++n;
    return n;
}

// Relayed hellos count with those of the port, the relay as one source: past its cap the
// oldest are dropped, the daemon's descriptors stay bounded, and a new client still gets in.
TEST(Relay, RelayedConnectionsThatNeverSayHelloAreCappedOldestFirst) {
    FakeRelay relay;
    auto host = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(host->host_id()));
    const auto pid = host->process().pid();
    const auto before = open_descriptors(pid);
    const auto port = static_cast<std::uint16_t>(std::stoi(relay.url().substr(relay.url().rfind(':') + 1)));
    std::vector<std::unique_ptr<SilentRelayed>> silent;
    for (int i = 0; i < 150; ++i)
        silent.push_back(std::make_unique<SilentRelayed>(port, host->host_id()));
    for (int i = 0; i < 1000 && relay.spliced() < 150; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(relay.spliced(), 150);

    EXPECT_TRUE(silent.front()->ended_within(10000)) << "the oldest silent connection is still open";
    EXPECT_FALSE(silent.back()->ended_within(100)) << "the newest silent connection was dropped";
    std::size_t now = 0;
    for (int i = 0; i < 500; ++i) {
        now = open_descriptors(pid);
        if (now < before + 100) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(now, before + 100) << "descriptors before " << before;
    Client phone(connect_url(relay, *host), host->token());
    EXPECT_TRUE(phone.call(Request::make<K::HostInfo>()).is_object());
}

// The most descriptors the process held at once while it is sampled, on a thread of its own.
class DescriptorPeak {
public:
    explicit DescriptorPeak(pid_t pid) : pid_(pid), peak_(open_descriptors(pid)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max(peak_.load(), open_descriptors(pid_));
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~DescriptorPeak() { stop(); }
    std::size_t stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return peak_;
    }

private:
    pid_t pid_;
    std::atomic<std::size_t> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class RelayFlood : public ::testing::TestWithParam<int> {};

// A relay that announces thousands of clients that never come: the connections between their
// "incoming" and their hello stay within the caps whether dialling or waiting, a dropped one
// closes at once, the flood is logged once, and paired clients, direct and relayed, are served
// all along.
TEST_P(RelayFlood, AnnouncedClientsThatNeverSayHelloStayWithinTheCaps) {
    const int flood = GetParam();
    const std::size_t cap = server::HelloLimits{}.max_pending_per_address;
    FakeRelay relay;
    auto host = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(host->host_id()));
    Client direct(*host, host->token());
    auto phone_key = mg_crypto::KeyPair::generate();
    {
        Client pairing(connect_url(relay, *host), host->token(), phone_key);
        EXPECT_TRUE(pairing.call(Request::make<K::HostInfo>()).is_object());
    }
    const auto pid = host->process().pid();
    const auto before = open_descriptors(pid);
    const auto logged_before = host->process().err().size();

    DescriptorPeak peak(pid);
    relay.flood(host->host_id(), flood);
    EXPECT_TRUE(direct.call(Request::make<K::HostInfo>(), 5s).is_object());
    // Announced after the whole flood, so the host has taken every "incoming" of it by now.
    Client phone(connect_url(relay, *host), std::nullopt, phone_key);
    EXPECT_TRUE(phone.call(Request::make<K::HostInfo>(), 5s).is_object());
    EXPECT_TRUE(direct.call(Request::make<K::HostInfo>(), 5s).is_object());
    // The dials that were given up are gone; what stays open is within the relay's cap.
    for (int i = 0; i < 2000 && relay.held().open > static_cast<int>(cap); ++i) std::this_thread::sleep_for(10ms);
    const auto held = relay.held();
    const auto highest = peak.stop();
    std::cout << "flood " << flood << ": descriptors before " << before << ", peak " << highest << " (+"
              << highest - before << "), accept sockets dialled " << held.dialled << ", still open " << held.open << "\n";
    EXPECT_LE(held.open, static_cast<int>(cap));
    EXPECT_LE(highest, before + cap + 40) << "descriptors before " << before;

    const auto err = host->process().err().substr(logged_before);
    EXPECT_EQ(occurrences(err, "too many connections are waiting for their hello, dropping the oldest source=relay"), 1u)
        << err.substr(0, 4000);
    EXPECT_EQ(occurrences(err, "relayed connection ended connection_id=flood-"), 0u) << err.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Thousands, RelayFlood, ::testing::Values(1000, 3000));

} // namespace
} // namespace mgd::relay_testing
