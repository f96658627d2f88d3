#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace mg_proto {

enum class UploadOp : std::uint8_t {
    Data = 1,   // client to host: offset of the first payload byte, then the bytes
    Ack = 2,    // host to client: offset = bytes the host now holds; no payload
    Failed = 3, // host to client: offset of the failed data frame; payload = failure text
};

// Body layout: op (1 byte), id length n (1 byte), attachment id (n bytes of UTF-8),
// offset (u64 little-endian), payload (the rest).
struct UploadFrame {
    UploadOp op;
    std::string_view attachment_id; // views into the decoded body
    std::uint64_t offset;
    std::span<const std::uint8_t> payload;
};

namespace upload {

inline constexpr std::size_t max_attachment_id_size = 255;

// Throws std::invalid_argument("attachment ids are short") for an id of 256 bytes or more.
std::vector<std::uint8_t> encode(UploadOp op, std::string_view attachment_id, std::uint64_t offset,
                                 std::span<const std::uint8_t> payload);
// Appends the body to `out`, e.g. after the kind byte; `out` is untouched when it throws.
void encode(UploadOp op, std::string_view attachment_id, std::uint64_t offset,
            std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& out);

// Nothing when the body is truncated, the op is unknown or the id is not valid UTF-8.
std::optional<UploadFrame> decode(std::span<const std::uint8_t> body) noexcept;

} // namespace upload
} // namespace mg_proto
