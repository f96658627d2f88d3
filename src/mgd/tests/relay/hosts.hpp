#pragma once
// Real daemons on the fake relay, and the addresses and links the tests give them.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mg_proto/domain/host.hpp"
#include "mg_proto/friends/state.hpp"
#include "mgd/tests/relay/fake_relay.hpp"
#include "mgd/tests/rpc/client.hpp"

namespace mgd::relay_testing {

using rpc_testing::Client;
using rpc_testing::Host;

// The daemon listens on loopback as always, but the clients that use the relay's path reach it
// only through the relay.
inline std::unique_ptr<Host> host_on(const FakeRelay& relay, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--relay-url", relay.url() + "/"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> env;
    if (!relay.ca_file().empty()) env.push_back("MG_CA_FILE=" + relay.ca_file().string());
    return std::make_unique<Host>(args, env);
}

inline std::string connect_url(const FakeRelay& relay, const Host& host) {
    return relay.url() + "/connect/" + host.host_id();
}

inline std::string host_key(const Host& host) {
    return mg_proto::json::parse(testing::slurp(host.data() / "local-pairing.json")).find("hostKey")->as_string();
}

inline mg_proto::domain::HostLink link_to(const Host& host, std::string name, std::vector<std::string> endpoints,
                                          std::optional<std::string> relay = std::nullopt) {
    return mg_proto::domain::HostLink{host.host_id(), std::move(name), host_key(host), std::move(endpoints), std::move(relay)};
}

inline mg_proto::friends::FriendsState friends_of(Client& c) {
    using K = mg_proto::messages::RequestKind;
    return mg_proto::json::from_value<mg_proto::friends::FriendsState>(
        c.call(mg_proto::messages::Request::make<K::FriendsGet>()));
}

// The friends state once `done` holds for it, within 20 s; `what` names the wait in a failure.
template <class P>
mg_proto::friends::FriendsState state_when(Client& c, P done, std::string_view what = "the friends state") {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        auto s = friends_of(c);
        if (done(s)) return s;
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << what << " never got there within 20 s; it is " << mg_proto::json::to_text(mg_proto::json::to_value(s));
            return s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace mgd::relay_testing
