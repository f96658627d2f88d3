/*
 * Encodes and decodes upload frames: an op byte, an id length byte, the id, an eight-byte offset
 * with the lowest byte first, then the payload.
 */
#include <mg_proto/upload.hpp>
#include <mg_proto/utf8.hpp>

#include <stdexcept>

namespace mg_proto::upload {
namespace {

// op, id length, offset
constexpr std::size_t fixed_size = 1 + 1 + 8;

} // namespace

std::vector<std::uint8_t> encode(UploadOp op, std::string_view attachment_id, std::uint64_t offset,
                                 std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    encode(op, attachment_id, offset, payload, out);
    return out;
}

void encode(UploadOp op, std::string_view attachment_id, std::uint64_t offset,
            std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& out) {
    // The length travels in one byte; a longer id is the caller's mistake, not a frame.
    if (attachment_id.size() > max_attachment_id_size) {
        throw std::invalid_argument("attachment ids are short");
    }
    // Nothing is written before the length check above, so a throw there leaves out as it was.
    out.reserve(out.size() + fixed_size + attachment_id.size() + payload.size());
    out.push_back(static_cast<std::uint8_t>(op));
    out.push_back(static_cast<std::uint8_t>(attachment_id.size()));
    out.insert(out.end(), attachment_id.begin(), attachment_id.end());
    // An offset of 258 goes out as 02 01 and six zero bytes.
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(offset >> shift));
    }
    out.insert(out.end(), payload.begin(), payload.end());
}

std::optional<UploadFrame> decode(std::span<const std::uint8_t> body) noexcept {
    // Two bytes must be there before the id length in body[1] can be read.
    if (body.size() < 2 || body[0] < 1 || body[0] > 3) return std::nullopt;
    const std::size_t n = body[1];
    // With a 3-byte id the frame needs at least 13 bytes; exactly 13 means an empty payload.
    if (body.size() < fixed_size + n) return std::nullopt;
    const auto id = body.subspan(2, n);
    if (!is_valid_utf8(id)) return std::nullopt;
    std::uint64_t offset = 0;
    // The offset sits after the id, so its place moves with n.
    for (std::size_t i = 0; i < 8; ++i) offset |= std::uint64_t{body[2 + n + i]} << (8 * i);
    return UploadFrame{static_cast<UploadOp>(body[0]),
                       std::string_view(reinterpret_cast<const char*>(id.data()), id.size()),
                       offset, body.subspan(fixed_size + n)};
}

} // namespace mg_proto::upload
