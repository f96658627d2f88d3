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
#include "mgd/server/backlog_room.hpp"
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

TEST(TerminalLag, AReaderThatFallsBehindGetsAFreshSnapshotAndThenTheStream) {
    using Op = mg_proto::TerminalOp;
    // Not run while the output arrives, so the forwarding task cannot keep up at all.
    boost::asio::io_context io;
    auto bell = std::make_shared<mg_client::channels::Doorbell>(io.get_executor());
    auto [out, out_rx] = mg_client::channels::make_queue<server::Outbound>(bell);
    auto connection = std::make_shared<server::ClientConnection>("key", std::nullopt, out, server::ResponseSender{},
                                                                 1, io.get_executor());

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

    // Within the ring: every chunk arrives, in order; chunks waiting together share a frame.
    output.send(bytes("a"));
    output.send(bytes("b"));
    io.poll();
    EXPECT_EQ(frames(out_rx), (std::vector<std::pair<Op, std::string>>{{Op::Output, "ab"}}));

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
    output.send(bytes("c"));
    io.poll();
    EXPECT_EQ(frames(out_rx), (std::vector<std::pair<Op, std::string>>{{Op::Output, "c"}}));
    EXPECT_EQ(output.subscriber_count(), 1u);

    connection->detach_terminal(7);
    io.poll();
    EXPECT_EQ(output.subscriber_count(), 0u);
}


// Past 8 MiB waiting for the writer a terminal's output stays in its channel; the writer taking
// the backlog under that lets it go on, and the connection's end lets the paused task go.
TEST(TerminalLag, AForwarderPausedOnAFullBacklogGoesOnOnceTheWriterTakesItUnder) {
    using Op = mg_proto::TerminalOp;
    boost::asio::io_context io;
    auto bell = std::make_shared<mg_client::channels::Doorbell>(io.get_executor());
    auto [out, out_rx] = mg_client::channels::make_queue<server::Outbound>(bell);
    auto connection = std::make_shared<server::ClientConnection>("key", std::nullopt, out, server::ResponseSender{},
                                                                 1, io.get_executor());
    mg_client::channels::Broadcast<Bytes> output(8);
    auto feed = [&](std::shared_ptr<mg_client::channels::Doorbell> stop) {
        return std::pair{bytes("screen"), output.subscribe(std::move(stop))};
    };
    connection->attach_terminal(7, feed);
    io.poll();
    EXPECT_EQ(frames(out_rx).size(), 1u);

    const auto backlog = connection->backlog();
    // Nobody writes here: what was queued stays counted until the test takes it off.
    output.send(Bytes(9u << 20, 'x'));
    io.poll();
    EXPECT_EQ(frames(out_rx).size(), 1u);
    output.send(bytes("held"));
    io.poll();
    EXPECT_TRUE(frames(out_rx).empty());

    // Written down to just over the limit: still held. Under it: the output goes on.
    server::backlog_taken(*backlog, backlog->bytes.load() - (8 << 20) - 1);
    io.poll();
    EXPECT_TRUE(frames(out_rx).empty());
    server::backlog_taken(*backlog, 1);
    io.poll();
    EXPECT_EQ(frames(out_rx), (std::vector<std::pair<Op, std::string>>{{Op::Output, "held"}}));

    // Paused again, then the connection goes: the task ends and lets go of the terminal.
    output.send(Bytes(9u << 20, 'x'));
    io.poll();
    output.send(bytes("never"));
    io.poll();
    frames(out_rx);
    EXPECT_EQ(output.subscriber_count(), 1u);
    connection.reset();
    io.poll();
    EXPECT_EQ(output.subscriber_count(), 0u);
}

} // namespace
} // namespace mgd::testing
