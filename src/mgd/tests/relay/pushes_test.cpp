// Pushes leave the daemon through its relay connection: an agent's inbox message reaches the
// relay as a push for the phone that registered for them.
#include <gtest/gtest.h>

#include <optional>

#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/session.hpp"
#include "mgd/tests/relay/hosts.hpp"

namespace mgd::relay_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace json = mg_proto::json;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

TEST(RelayPushes, AnInboxMessageReachesTheRelayAsAPushForTheRegisteredPhone) {
    FakeRelay relay;
    auto host = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(host->host_id()));
    Client phone(*host, host->token());
    dom::PushRegistration reg{"phone-token", "production", "app.topic"};
    phone.call(Request::make<K::DeviceRegisterPush>(req::DeviceRegisterPush{reg}));

    // The message needs a chat to come from; its agent is never asked for anything.
    dom::ProviderConfig config{"plain", "Plain", true, "/bin/true", std::vector<std::string>{}, {}};
    phone.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    auto chat = json::from_value<dom::AgentSession>(
        phone.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "plain", std::nullopt})));
    phone.call(Request::make<K::InboxSend>(req::InboxSend{chat.id, std::string("Build"), "found something"}));

    // The chat's own state changes may be pushed too; the message's push is the one with its title.
    std::optional<json::Value> found;
    for (std::size_t seen = 1; !found && relay.wait_pushes(seen); ++seen)
        for (const auto& p : relay.pushes())
            if (const auto* n = p.find("notification"); n && n->find("body") && n->find("body")->is_string() &&
                                                        n->find("body")->as_string() == "Build")
                found = *n;
    ASSERT_TRUE(found) << host->process().err();
    const std::string push = json::to_text(*found);
    EXPECT_EQ(found->find("registration")->find("token")->as_string(), "phone-token") << push;
    EXPECT_EQ(found->find("sessionId")->as_string(), chat.id) << push;
    EXPECT_EQ(found->find("title")->as_string(), chat.title) << push;
}

} // namespace
} // namespace mgd::relay_testing
