/*
 * Tests the broadcast, the queue and the URL parser without a network. Most checks use the calls
 * that do not wait; one runs a coroutine on an io_context to cover waking.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_client/channels.hpp"
#include "mg_client/url.hpp"

namespace mg_client {
namespace {

using channels::Received;
using Status = Received<int>::Status;

TEST(Broadcast, EachSubscriberKeepsItsPlaceAndLearnsWhatItLost) {
    boost::asio::io_context io;
    channels::Broadcast<int> b(4);
    b.send(0); // nobody listens: dropped
    auto slow = b.subscribe(io.get_executor());
    auto fast = b.subscribe(io.get_executor());
    // Both subscribers are offered 1..3, but only `fast` takes them, so the two places differ from
    // here on.
    for (int i = 1; i <= 3; ++i) b.send(i);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(*fast.try_receive().item, i);
    for (int i = 4; i <= 9; ++i) b.send(i);

    // The loss is reported once, without an item; the next call goes on with 6, the oldest one
    // kept.
    auto lag = slow.try_receive();
    EXPECT_EQ(lag.status, Status::Lagged);
    EXPECT_EQ(lag.skipped, 5u); // 1..5 gone, 6..9 kept
    for (int i = 6; i <= 9; ++i) EXPECT_EQ(*slow.try_receive().item, i);
    EXPECT_EQ(slow.try_receive().status, Status::Empty);

    // A new subscriber starts after the last item sent, so it sees none of 6..9.
    auto late = b.subscribe(io.get_executor());
    EXPECT_EQ(late.try_receive().status, Status::Empty);
    b.close();
    EXPECT_EQ(late.try_receive().status, Status::Closed);
    // Its next item was 4, and 4 and 5 are gone. The loss is reported before the end, even after
    // close().
    EXPECT_EQ(fast.try_receive().status, Status::Lagged); // fast never took 4..9 either
}

TEST(Broadcast, AWaitingSubscriberIsWoken) {
    boost::asio::io_context io;
    channels::Broadcast<int> b(16);
    auto sub = b.subscribe(io.get_executor());
    auto got = boost::asio::co_spawn(io, sub.receive(), boost::asio::use_future);
    // Runs the coroutine up to its wait. Without this the item would already be there when
    // receive() starts, and no wake-up would be tested.
    io.poll();
    b.send(7);
    // Returns when the coroutine has finished, so get() does not block.
    io.run();
    auto r = got.get();
    ASSERT_TRUE(r.is_item());
    EXPECT_EQ(*r.item, 7);
}

TEST(Queue, SendersAndReceiverEnds) {
    boost::asio::io_context io;
    auto [tx, rx] = channels::make_queue<int>(io.get_executor());
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.send(2));
    std::deque<int> out;
    EXPECT_TRUE(rx.drain(out));
    EXPECT_EQ(out, (std::deque<int>{1, 2}));
    {
        auto copy = tx;
        // Leaves `copy` as the only sender, which shows that the queue stays open while one
        // remains.
        tx = {};
        EXPECT_TRUE(copy.send(3));
    } // the last sender is gone
    out.clear();
    // What was sent before the last sender went is still delivered; only the next drain reports
    // the end.
    EXPECT_TRUE(rx.drain(out));
    EXPECT_EQ(out, std::deque<int>{3});
    out.clear();
    EXPECT_FALSE(rx.drain(out));

    auto [tx2, rx2] = channels::make_queue<int>(io.get_executor());
    // Closing the receiving end makes send() fail at once instead of queueing an item no one will
    // take.
    rx2.close();
    EXPECT_FALSE(tx2.send(1));
    EXPECT_TRUE(tx2.closed());
}

TEST(Url, WebSocketUrls) {
    struct Case {
        std::string url;
        bool secure;
        std::string host, port, target;
    };
    // Covers default ports, an upper-case scheme, IPv6 brackets, a dropped fragment and a query
    // without a path.
    std::vector<Case> cases = {
        {"ws://127.0.0.1:6770", false, "127.0.0.1", "6770", "/"},
        {"ws://host", false, "host", "80", "/"},
        {"WSS://relay.example/connect/0123456789abcdef", true, "relay.example", "443",
         "/connect/0123456789abcdef"},
        {"ws://[::1]:9/x?y=1#frag", false, "::1", "9", "/x?y=1"},
        {"wss://h:443?q", true, "h", "443", "/?q"},
    };
    for (const auto& c : cases) {
        auto u = parse_ws_url(c.url);
        EXPECT_EQ(u.secure, c.secure) << c.url;
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(u.target, c.target) << c.url;
    }
    // In order: wrong scheme, no host, port out of range, port not a number, user part, unclosed
    // bracket.
    for (std::string bad : {"http://x", "ws://", "ws://h:99999", "ws://h:x", "ws://user@h", "ws://[::1"})
        EXPECT_THROW(parse_ws_url(bad), std::invalid_argument) << bad;
}

} // namespace
} // namespace mg_client
