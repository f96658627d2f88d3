// A connection whose terminal stream falls behind the terminal's output ring gets a fresh screen
// snapshot and goes on from there, instead of a stream with a hole in it.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <deque>
#include <string>
#include <vector>

#include "mg_client/channels.hpp"
#include "mg_proto/frames.hpp"
#include "mg_proto/terminal.hpp"
#include "mgd/server/connection.hpp"

namespace mgd::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// (op, payload) of every terminal frame queued so far.
std::vector<std::pair<mg_proto::TerminalOp, std::string>> frames(mg_client::channels::Receiver<server::Outbound>& rx) {
    std::deque<server::Outbound> items;
    rx.drain(items);
    std::vector<std::pair<mg_proto::TerminalOp, std::string>> out;
    for (const auto& item : items) {
        const auto* f = std::get_if<server::Outbound::Frame>(&item.value);
        if (!f || f->kind != static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal))
            continue;
        auto decoded = mg_proto::terminal::decode(f->body);
        EXPECT_TRUE(decoded.has_value());
        if (!decoded)
            continue;
        EXPECT_EQ(decoded->terminal_id, 7u);
        out.emplace_back(decoded->op, std::string(decoded->payload.begin(), decoded->payload.end()));
    }
    return out;
}

// A connection whose outgoing frames the test reads, on an io_context it runs by hand.
struct Client {
    boost::asio::io_context io;
    std::shared_ptr<mg_client::channels::Doorbell> bell = std::make_shared<mg_client::channels::Doorbell>(io.get_executor());
    std::pair<mg_client::channels::Sender<server::Outbound>, mg_client::channels::Receiver<server::Outbound>> queue =
        mg_client::channels::make_queue<server::Outbound>(bell);
    mg_client::channels::Receiver<server::Outbound>& out_rx = queue.second;
    std::shared_ptr<server::ClientConnection> connection = std::make_shared<server::ClientConnection>(
        "key", std::nullopt, queue.first, server::ResponseSender{}, 1, io.get_executor());
};

TEST(TerminalLag, AReaderThatFallsBehindGetsAFreshSnapshotAndThenTheStream) {
    using Op = mg_proto::TerminalOp;
    // Not run while the output arrives, so the forwarding task cannot keep up at all.
    Client client;
    auto& io = client.io;
    auto& out_rx = client.out_rx;
    auto& connection = client.connection;

    mg_client::channels::Broadcast<Bytes> output(8);
    int feeds = 0;
    std::string screen = "screen-0";
    auto feed = [&](std::shared_ptr<mg_client::channels::Doorbell> stop) {
        ++feeds;
        return std::pair{bytes(screen), output.subscribe(std::move(stop))};
    };
    connection->attach_terminal(7, feed);
    io.poll();
    EXPECT_EQ(frames(out_rx), (std::vector<std::pair<Op, std::string>>{{Op::Snapshot, "screen-0"}}));

    // Within the ring: every chunk arrives, in order; chunks that waited together share a frame.
    output.send(bytes("a"));
    io.poll();
    output.send(bytes("b"));
    output.send(bytes("c"));
    io.poll();
    EXPECT_EQ(frames(out_rx), (std::vector<std::pair<Op, std::string>>{{Op::Output, "a"}, {Op::Output, "bc"}}));

    // Past the ring: the chunks the reader lost are replaced by the screen as it is now.
    for (int i = 0; i < 20; ++i)
        output.send(bytes("lost-" + std::to_string(i)));
    screen = "screen-1";
    io.poll();
    EXPECT_EQ(feeds, 2);
    auto after_lag = frames(out_rx);
    ASSERT_FALSE(after_lag.empty());
    EXPECT_EQ(after_lag.front(), (std::pair{Op::Snapshot, std::string("screen-1")}));
    for (const auto& [op, payload] : after_lag)
        EXPECT_NE(op, Op::Output) << payload; // nothing from before the snapshot

    // And from the snapshot on, the stream again.
    output.send(bytes("d"));
    io.poll();
    EXPECT_EQ(frames(out_rx), (std::vector<std::pair<Op, std::string>>{{Op::Output, "d"}}));
    EXPECT_EQ(output.subscriber_count(), 1u);

    connection->detach_terminal(7);
    io.poll();
    EXPECT_EQ(output.subscriber_count(), 0u);
}

// A burst larger than one frame holds goes out in several, every byte once and in order.
TEST(TerminalLag, WaitingChunksShareFramesOfBoundedSize) {
    using Op = mg_proto::TerminalOp;
    Client client;
    auto& io = client.io;
    auto& out_rx = client.out_rx;
    auto& connection = client.connection;
    mg_client::channels::Broadcast<Bytes> output(1024);
    connection->attach_terminal(7, [&](std::shared_ptr<mg_client::channels::Doorbell> stop) {
        return std::pair{bytes(""), output.subscribe(std::move(stop))};
    });
    io.poll();
    (void)frames(out_rx);

    std::string sent;
    for (int i = 0; i < 200; ++i) {
        std::string chunk(4000, char('a' + i % 26));
        chunk += std::to_string(i);
        sent += chunk;
        output.send(bytes(chunk));
    }
    io.poll();
    std::string got;
    const auto all = frames(out_rx);
    for (const auto& [op, payload] : all) {
        EXPECT_EQ(op, Op::Output);
        EXPECT_LE(payload.size(), 256u * 1024 + 4100);
        got += payload;
    }
    EXPECT_EQ(got, sent);
    EXPECT_GE(all.size(), 3u);
    EXPECT_LT(all.size(), 10u);
    connection->detach_terminal(7);
    io.poll();
}

} // namespace
} // namespace mgd::testing
