// Links between the user's own hosts, with two real daemons: storing links, listing them with
// whether they answer, forwarding requests directly and through the relay, and the refusals.
#include <thread>

#include "mg_proto/domain/host.hpp"
#include "mgd/tests/relay/hosts.hpp"

namespace mgd::relay_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

Request add(dom::HostLink link) { return Request::make<K::HostLinkAdd>(req::HostLinkAdd{std::move(link)}); }
Request forward(std::string host, Request r) {
    return Request::make<K::HostLinkForward>(req::HostLinkForward{std::move(host), std::move(r)});
}

std::vector<dom::LinkedHost> listed(Client& c) {
    std::vector<dom::LinkedHost> out;
    const auto reply = c.call(Request::make<K::HostLinksList>());
    for (const auto& v : reply.as_array()) {
        dom::LinkedHost h;
        h.link = mg_proto::json::from_value<dom::HostLink>(*v.find("link"));
        h.online = v.find("online")->as_bool();
        out.push_back(std::move(h));
    }
    return out;
}

// Two hosts introduced to each other, as the app does.
struct Pair {
    Host a, b;
    Client on_a{a, a.token()}, on_b{b, b.token()};
    Pair() {
        on_a.call(add(link_to(b, "Bee", {b.url()})));
        on_b.call(add(link_to(a, "Ay", {a.url()})));
    }
};

TEST(HostLinks, ALinkedHostIsListedAndAnswersForwardedRequests) {
    Pair p;
    auto hosts = listed(p.on_a);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].link.hostId, p.b.host_id());
    EXPECT_TRUE(hosts[0].online);

    for (const std::string& name : {p.b.host_id(), std::string("bee"), std::string("BEE")}) {
        auto info = mg_proto::json::from_value<dom::HostInfo>(p.on_a.call(forward(name, Request::make<K::HostInfo>())));
        EXPECT_EQ(info.hostId, p.b.host_id()) << name;
    }
    // One connection, reused: a single log line for it.
    auto err = p.a.process().err();
    std::size_t lines = 0;
    for (auto at = err.find("connected to a linked host"); at != std::string::npos;
         at = err.find("connected to a linked host", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << err;

    // The linked host's own refusal comes back with its name in front.
    auto refused = p.on_a.failure(forward("Bee", Request::make<K::ProjectRemove>(req::ProjectRef{"nope"})));
    EXPECT_EQ(refused.rfind("on Bee: ", 0), 0u) << refused;
}

TEST(HostLinks, RefusalsOfForwards) {
    Pair p;
    struct Case {
        Request request;
        std::string error;
    };
    const Case cases[] = {
        {forward("nobody", Request::make<K::HostInfo>()), "no linked host nobody; `mg status` lists the linked hosts"},
        {forward("Bee", forward("Ay", Request::make<K::HostInfo>())),
         "a forwarded request cannot itself be a hostLinkForward"},
    };
    for (const auto& c : cases) EXPECT_EQ(p.on_a.failure(c.request), c.error);

    // Bee forgets Ay: the open connection ends, and the next dial is refused.
    p.on_b.call(Request::make<K::DeviceRevoke>(req::DeviceRevoke{host_key(p.a)}));
    // Until Ay notices that its connection ended, Bee's own refusal of the request comes back.
    const std::string removed = "Bee does not accept test-host anymore: its host link was removed there";
    std::string last;
    for (int i = 0; i < 50 && last != removed; ++i) {
        last = p.on_a.failure(forward("Bee", Request::make<K::HostInfo>()));
        if (last != removed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(last, removed);
}

TEST(HostLinks, LinksAreCheckedAndStoredOnce) {
    Host a, b;
    Client on_a(a, a.token());
    auto good = link_to(b, "Bee", {b.url()});
    auto short_key = good;
    short_key.hostKey = mg_crypto::base64_encode(mg_crypto::Bytes(16, 1));
    auto other_id = good;
    other_id.hostId = "0123456789abcdef";
    EXPECT_EQ(on_a.failure(add(short_key)), "host key is not 32 bytes");
    EXPECT_EQ(on_a.failure(add(other_id)), "the key is not host 0123456789abcdef's");

    on_a.call(add(good));
    auto devices = on_a.call(Request::make<K::DevicesList>());
    on_a.call(add(good));
    EXPECT_EQ(rpc_testing::text(on_a.call(Request::make<K::DevicesList>())), rpc_testing::text(devices));

    // Without an address or relay it can be listed but not reached.
    auto nowhere = link_to(a, "Nowhere", {});
    on_a.call(add(nowhere));
    auto hosts = listed(on_a);
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[1].link.hostName, "Nowhere");
    EXPECT_FALSE(hosts[1].online);
    EXPECT_FALSE(hosts[0].online); // b holds no link to a: it refuses
    EXPECT_EQ(on_a.failure(forward("Nowhere", Request::make<K::HostInfo>())),
              "cannot reach Nowhere: Nowhere has no address and no relay");
}

TEST(HostLinks, ALinkWithOnlyARelayIsReachedThroughIt) {
    FakeRelay relay;
    Host a;
    Host b({"--relay-url", relay.url()});
    ASSERT_TRUE(relay.wait_registered(b.host_id()));
    Client on_a(a, a.token());
    Client on_b(b, b.token());
    on_a.call(add(link_to(b, "Bee", {}, relay.url() + "//")));
    on_b.call(add(link_to(a, "Ay", {a.url()})));
    auto info = mg_proto::json::from_value<dom::HostInfo>(on_a.call(forward("Bee", Request::make<K::HostInfo>())));
    EXPECT_EQ(info.hostId, b.host_id());
    EXPECT_EQ(relay.spliced(), 1);
}

} // namespace
} // namespace mgd::relay_testing
