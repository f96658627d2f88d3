// The inbox as the real daemon lists it to a client, however much it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/inbox/message.hpp"
#include "mg_proto/messages/requests/inbox.hpp"
#include "mg_proto/messages/requests/shared.hpp"
#include "mgd/inbox/inbox.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/rpc/client.hpp"

namespace mgd::inbox_testing {
namespace {

namespace req = mg_proto::messages::requests;
using mg_proto::inbox::InboxMessage;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::Request;
using K = rpc_testing::RequestKind;

// More messages at the size cap than one reply may hold: the list still answers, with the newest
// messages, newest first, and leaves out only older ones than those it holds.
TEST(InboxListing, AnInboxPastWhatOneReplyHoldsIsListedNewestFirst) {
    Host host;
    {
        mg_proto::domain::AgentSession chat;
        chat.id = "c1";
        chat.agentId = "claude";
        chat.title = "Nightly";
        store::Store(host.data() / "mossygecko.sqlite").put(store::Table::Sessions, chat.id, chat);
    }
    Client client{host, host.token()};
    const std::string body(inbox::max_text_bytes, 'x');
    constexpr std::size_t count = 70; // 70 MiB
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < count; ++i) {
        auto m = mg_proto::json::from_value<InboxMessage>(
            client.call(Request::make<K::InboxSend>(req::InboxSend{"c1", "run " + std::to_string(i), body})));
        sent.push_back(m.id);
        // Times of their own, so that newest first is one order.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    auto listed = mg_proto::json::from_value<std::vector<InboxMessage>>(client.call(Request::make<K::InboxList>()));
    ASSERT_GE(listed.size(), 16u);
    ASSERT_LT(listed.size(), count);
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(listed[i].id, sent[count - 1 - i]) << "at " << i << ": not the newest first";
    // Nothing was dropped from the store: the messages left out are still there to mark and remove.
    client.call(Request::make<K::InboxMarkAllRead>());
    client.call(Request::make<K::InboxRemove>(req::MessageRef{sent.back()}));
    auto after = mg_proto::json::from_value<std::vector<InboxMessage>>(client.call(Request::make<K::InboxList>()));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().id, sent[count - 2]);
    EXPECT_TRUE(after.back().read);
}

} // namespace
} // namespace mgd::inbox_testing
