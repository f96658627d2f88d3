/*
 * Checks the byte layout of terminal and upload frames against literal bytes, then encodes and
 * decodes a range of values. A terminal frame is an op byte, a four-byte little-endian number and
 * the payload; an upload frame is an op byte, an id length byte, the id, an eight-byte
 * little-endian offset and the payload. Decoding gives an empty optional for bytes that break the
 * layout, so the tests assert a value before reading its fields.
 */
#include <gtest/gtest.h>

#include "MGKit/Protocol/Frames.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

std::vector<std::uint8_t> bytes(const QByteArray& b) { return {b.begin(), b.end()}; }
std::span<const std::uint8_t> span(const std::vector<std::uint8_t>& v) { return {v.data(), v.size()}; }

TEST(Frames, TerminalLayoutAndRejections) {
    EXPECT_EQ(bytes(TerminalFrame{TerminalFrame::Op::Input, 7, "ls"}.encoded()),
              (std::vector<std::uint8_t>{3, 7, 0, 0, 0, 0x6c, 0x73}));
    EXPECT_EQ(bytes(TerminalFrame{TerminalFrame::Op::Snapshot, 258, {}}.encoded()), (std::vector<std::uint8_t>{2, 2, 1, 0, 0}));
    // Four bytes are one short of the header, and ops 0 and 6 lie outside the known ones.
    const std::vector<std::uint8_t> rejected[] = {{1, 0, 0, 0}, {0, 1, 0, 0, 0}, {6, 1, 0, 0, 0}};
    for (const auto& b : rejected) EXPECT_FALSE(TerminalFrame::decoding(span(b)));
    auto empty = TerminalFrame::decoding(std::vector<std::uint8_t>{4, 1, 0, 0, 0});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->op, TerminalFrame::Op::Reply);
    EXPECT_TRUE(empty->payload.isEmpty());
    // The input vector is gone when the payload is read, so a decoded frame has to own its bytes.
    auto refused = TerminalFrame::decoding(std::vector<std::uint8_t>{5, 1, 0, 0, 0, 'n', 'o'});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->op, TerminalFrame::Op::Refused);
    EXPECT_EQ(refused->payload, "no");
}

TEST(Frames, UploadLayoutAndRejections) {
    // 262144 is 0x40000, so its only nonzero byte is the third.
    EXPECT_EQ(bytes(UploadFrame{UploadFrame::Op::Ack, "a1", 262144, {}}.encoded()),
              (std::vector<std::uint8_t>{2, 2, 0x61, 0x31, 0, 0, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ((UploadFrame{UploadFrame::Op::Data, "x", 0, "p"}.encoded()[0]), 1);
    // The last one claims a five-byte id: 2 + 5 + 8 makes 15 bytes, but there are 12.
    const std::vector<std::uint8_t> rejected[] = {{1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                  {1, 5, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const auto& b : rejected) EXPECT_FALSE(UploadFrame::decoding(span(b)));
    auto bare = UploadFrame::decoding(std::vector<std::uint8_t>{3, 0, 9, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->attachmentId, "");
    EXPECT_EQ(bare->offset, 9u);
}

TEST(Frames, RoundTripsFromTheMiddleOfABuffer) {
    // 255 is the longest id that a one-byte length can describe.
    for (auto op : {UploadFrame::Op::Data, UploadFrame::Op::Ack, UploadFrame::Op::Failed})
        for (std::size_t idLength : {0u, 1u, 255u})
            for (std::uint64_t offset : {std::uint64_t(0), ~std::uint64_t(0)})
                for (const char* payload : {"", "some bytes"}) {
                    UploadFrame f{op, std::string(idLength, 'i'), offset, payload};
                    auto body = f.encoded();
                    // The extra bytes on both sides show that decoding stays within its view:
                    // "tail" must not end up in the payload.
                    QByteArray buffer = QByteArray("\x03", 1) + body + QByteArray("tail");
                    auto view = bytesOf(buffer).subspan(1, static_cast<std::size_t>(body.size()));
                    EXPECT_EQ(UploadFrame::decoding(view), f);
                }
    for (auto op : {TerminalFrame::Op::Output, TerminalFrame::Op::Snapshot, TerminalFrame::Op::Input, TerminalFrame::Op::Reply}) {
        TerminalFrame f{op, 0xfffffffe, "\x1b[2J"};
        EXPECT_EQ(TerminalFrame::decoding(bytesOf(f.encoded())), f);
    }
}

} } // namespace
} // namespace mgkit
