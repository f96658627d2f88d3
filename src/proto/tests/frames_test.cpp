/*
 * Checks the byte layouts of terminal and upload frames and the wording used when terminal input
 * is refused. Decoding runs through tables in which an empty op means that the body must be
 * refused; encoding is compared with literal bytes or decoded again. A frame body starts at its op
 * byte, and the kind byte in front of it in a plaintext is put there by the caller, so the
 * appending encoders get a buffer that already holds it. Ids and offsets that are numbers are
 * stored lowest byte first.
 */
#include <mg_proto/frames.hpp>
#include <mg_proto/terminal.hpp>
#include <mg_proto/upload.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace mg_proto {
namespace { namespace MG_UNITY_ID {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in order, so a case can mix literal header bytes with built ones such as
// text("abc") or a run of equal bytes.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(std::string_view s) {
    return {s.begin(), s.end()};
}

// std::span has no operator==, so a view is copied into a vector before it is compared.
Bytes as_bytes(std::span<const std::uint8_t> s) {
    return {s.begin(), s.end()};
}

TEST(FrameKind, OnlyOneToThreeAreKinds) {
    EXPECT_EQ(frame_kind_of(1), FrameKind::Message);
    EXPECT_EQ(frame_kind_of(2), FrameKind::Terminal);
    EXPECT_EQ(frame_kind_of(3), FrameKind::Upload);
    // 0 and 4 lie just outside the accepted range, and 255 is the largest byte.
    for (int b : {0, 4, 9, 255}) EXPECT_FALSE(frame_kind_of(static_cast<std::uint8_t>(b))) << b;
}

// The id and payload are looked at only when op has a value, so refused bodies leave them at their
// defaults.
struct TerminalDecodeCase {
    const char* name;
    Bytes body;
    std::optional<TerminalOp> op; // nothing: the body is not a frame
    std::uint32_t id = 0;
    Bytes payload = {};
};

TEST(TerminalFrame, Decode) {
    // The header is the op byte and four id bytes: 02 01 00 00 reads as 2 + 1 * 256 = 258. Ops 1
    // to 5 are taken, so 0 and 6 are tried with an otherwise whole header to make the op the only
    // reason for refusal.
    const TerminalDecodeCase cases[] = {
        {"header only", {0x01, 0x07, 0x00, 0x00, 0x00}, TerminalOp::Output, 7},
        {"one byte short", {0x01, 0x07, 0x00, 0x00}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"op 0", {0x00, 0x07, 0x00, 0x00, 0x00}, std::nullopt},
        {"op 6", {0x06, 0x07, 0x00, 0x00, 0x00}, std::nullopt},
        {"refused", {0x05, 0x07, 0x00, 0x00, 0x00, 'n', 'o'}, TerminalOp::Refused, 7, text("no")},
        {"snapshot",
         {0x02, 0x02, 0x01, 0x00, 0x00, 'h', 'i'},
         TerminalOp::Snapshot,
         258,
         text("hi")},
        {"input", {0x03, 0x78, 0x56, 0x34, 0x12, 0x1b}, TerminalOp::Input, 0x12345678, {0x1b}},
        {"reply, largest id",
         {0x04, 0xff, 0xff, 0xff, 0xff, 0x00},
         TerminalOp::Reply,
         0xffffffff,
         {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = terminal::decode(c.body);
        // A mismatch ends the test here, before an empty frame or op could be dereferenced below.
        ASSERT_EQ(frame.has_value(), c.op.has_value());
        if (!frame) continue;
        EXPECT_EQ(frame->op, *c.op);
        EXPECT_EQ(frame->terminal_id, c.id);
        EXPECT_EQ(as_bytes(frame->payload), c.payload);
        // The payload is a view into the body, not a copy.
        EXPECT_EQ(frame->payload.data(), c.body.data() + terminal::header_size);
    }
}

TEST(TerminalFrame, EncodeWritesOpIdLittleEndianAndPayload) {
    EXPECT_EQ(terminal::encode(TerminalOp::Output, 258, {}), (Bytes{0x01, 0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(terminal::encode(TerminalOp::Snapshot, 0x0a0b0c0d, text("ab")),
              (Bytes{0x02, 0x0d, 0x0c, 0x0b, 0x0a, 'a', 'b'}));

    // The overload with an output buffer appends: the kind byte 0x02 stays in front, followed by
    // op 0x03, the id 1 in four bytes and the payload.
    Bytes plaintext{static_cast<std::uint8_t>(FrameKind::Terminal)};
    terminal::encode(TerminalOp::Input, 1, text("x"), plaintext);
    EXPECT_EQ(plaintext, (Bytes{0x02, 0x03, 0x01, 0x00, 0x00, 0x00, 'x'}));
}

TEST(TerminalRefusal, SizesReadToTheNearestTenthAroundEveryUnit) {
    // The unit is picked before rounding, so 2^20 - 1 bytes is still counted in KiB and its
    // 1023.999 rounds to 1024.0. Rounding goes to the nearest tenth: 1126 / 1024 = 1.0996 gives
    // 1.1, while 1025 / 1024 gives 1.0.
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "0 bytes"},           {1, "1 byte"},           {1023, "1023 bytes"},
        {1024, "1.0 KiB"},        {1025, "1.0 KiB"},       {1126, "1.1 KiB"},
        {(1u << 20) - 1, "1024.0 KiB"},                    {1u << 20, "1.0 MiB"},
        {5u << 20, "5.0 MiB"},    {terminal::input_limit, "16.0 MiB"},
        {terminal::input_limit + 1, "16.0 MiB"},
        // 17 MiB pasted into a shell: the paste's brackets add a dozen bytes.
        {(17u << 20) + 12, "17.0 MiB"},
    };
    for (const auto& [bytes, words] : cases) EXPECT_EQ(terminal::size_text(bytes), words) << bytes;
}

TEST(TerminalRefusal, SaysTheSizeAndThatTheTerminalCouldNotTakeIt) {
    // One byte over the limit reads 16.1 here although size_text gives 16.0, because a size equal
    // to the stated maximum would make the sentence contradict itself. Sizes are not rounded up in
    // general: 17 MiB and 12 bytes still reads 17.0.
    EXPECT_EQ(terminal::refusal_text(terminal::input_limit + 1, 0),
              "The terminal could not take this input of 16.1 MiB: it takes at most 16.0 MiB at a time.");
    // Too big on its own: what waits does not matter.
    EXPECT_EQ(terminal::refusal_text((17u << 20) + 12, 0),
              "The terminal could not take this input of 17.0 MiB: it takes at most 16.0 MiB at a time.");
    EXPECT_EQ(terminal::refusal_text(20u << 20, 3u << 20),
              "The terminal could not take this input of 20.0 MiB: it takes at most 16.0 MiB at a time.");
    // 1 MiB fits on its own, so the second wording is chosen and names the 15 MiB waiting ahead of
    // it.
    EXPECT_EQ(terminal::refusal_text(1u << 20, 15u << 20),
              "The terminal could not take this input of 1.0 MiB: 15.0 MiB of earlier input still waits to go in, "
              "and it holds at most 16.0 MiB.");
}

struct UploadDecodeCase {
    const char* name;
    Bytes body;
    std::optional<UploadOp> op; // nothing: the body is not a frame
    std::string id = {};
    std::uint64_t offset = 0;
    Bytes payload = {};
};

TEST(UploadFrame, Decode) {
    const Bytes zero_offset(8, 0x00);
    // A body is the op, a length byte, that many id bytes, eight offset bytes and the payload.
    // With the id "a1" the offset starts at byte 4, and 00 10 followed by zeros is 16 * 256 =
    // 4096. The id "abc" needs 2 + 3 + 8 = 13 bytes, so seven offset bytes fall one short.
    const UploadDecodeCase cases[] = {
        {"empty id, no payload", cat({{0x01, 0x00}, zero_offset}), UploadOp::Data, ""},
        {"one byte short of the offset", cat({{0x01, 0x03}, text("abc"), Bytes(7, 0)}),
         std::nullopt},
        {"id not UTF-8", cat({{0x02, 0x02, 0xff, 0xfe}, zero_offset}), std::nullopt},
        {"id with a surrogate", cat({{0x01, 0x03, 0xed, 0xa0, 0x80}, zero_offset}), std::nullopt},
        {"empty", {}, std::nullopt},
        {"op only", {0x01}, std::nullopt},
        {"op 0", cat({{0x00, 0x00}, zero_offset}), std::nullopt},
        {"op 4", cat({{0x04, 0x00}, zero_offset}), std::nullopt},
        {"id length past the end", {0x01, 0xff, 'a'}, std::nullopt},
        {"data", cat({{0x01, 0x02}, text("a1"), {0x00, 0x10, 0, 0, 0, 0, 0, 0}, text("bytes")}),
         UploadOp::Data, "a1", 4096, text("bytes")},
        {"ack, largest offset", cat({{0x02, 0x01}, text("z"), Bytes(8, 0xff)}), UploadOp::Ack, "z",
         0xffffffffffffffff},
        {"failed with a multi-byte id",
         cat({{0x03, 0x04},
              text("\xc3\xa9\xc3\xa9"),
              {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
              text("disk full")}),
         UploadOp::Failed, "\xc3\xa9\xc3\xa9", 0x0807060504030201, text("disk full")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = upload::decode(c.body);
        ASSERT_EQ(frame.has_value(), c.op.has_value());
        if (!frame) continue;
        EXPECT_EQ(frame->op, *c.op);
        EXPECT_EQ(frame->attachment_id, c.id);
        EXPECT_EQ(frame->offset, c.offset);
        EXPECT_EQ(as_bytes(frame->payload), c.payload);
    }
}

TEST(UploadFrame, EncodeAck) {
    EXPECT_EQ(upload::encode(UploadOp::Ack, "a1", 4096, {}),
              (Bytes{0x02, 0x02, 0x61, 0x31, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(UploadFrame, EncodeRoundTripsThroughDecode) {
    // 255 is the largest id length that one byte can state.
    const std::string longest(255, 'i');
    Bytes plaintext{static_cast<std::uint8_t>(FrameKind::Upload)};
    upload::encode(UploadOp::Data, longest, 1u << 20, text("chunk"), plaintext);

    // Decoding starts at the op, so the kind byte is stepped over first.
    const auto frame = upload::decode(std::span(plaintext).subspan(1));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->op, UploadOp::Data);
    EXPECT_EQ(frame->attachment_id, longest);
    EXPECT_EQ(frame->offset, 1u << 20);
    EXPECT_EQ(as_bytes(frame->payload), text("chunk"));
}

TEST(UploadFrame, EncodeRefusesIdsThatDoNotFitTheLengthByte) {
    // The buffer already holds a kind byte, which lets the last check show that a refused id
    // leaves the buffer as it was: the length has to be checked before anything is appended.
    Bytes out{0x03};
    try {
        upload::encode(UploadOp::Failed, std::string(256, 'i'), 0, {}, out);
        FAIL() << "encoded a 256-byte id";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "attachment ids are short");
    }
    EXPECT_EQ(out, Bytes{0x03});
}

} } // namespace
} // namespace mg_proto
