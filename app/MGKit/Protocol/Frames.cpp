/*
 * Converts terminal and upload frames to and from their binary bodies. The codecs of mg_proto
 * handle the layout; this code copies between their byte containers and the frames' owning Qt
 * values, and passes on a failed decode as an empty optional.
 */
#include "MGKit/Protocol/Frames.hpp"

namespace mgkit {

namespace {
QByteArray toBytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}
// Copies the bytes, so a decoded payload stays valid after the buffer that `body` points into is
// gone.
QByteArray toBytes(std::span<const std::uint8_t> v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}
} // namespace

QByteArray TerminalFrame::encoded() const { return toBytes(mg_proto::terminal::encode(op, terminalId, bytesOf(payload))); }

std::optional<TerminalFrame> TerminalFrame::decoding(std::span<const std::uint8_t> body) {
    auto f = mg_proto::terminal::decode(body);
    if (!f) return std::nullopt;
    return TerminalFrame{f->op, f->terminal_id, toBytes(f->payload)};
}

QByteArray UploadFrame::encoded() const {
    return toBytes(mg_proto::upload::encode(op, attachmentId, offset, bytesOf(payload)));
}

std::optional<UploadFrame> UploadFrame::decoding(std::span<const std::uint8_t> body) {
    auto f = mg_proto::upload::decode(body);
    if (!f) return std::nullopt;
    return UploadFrame{f->op, std::string(f->attachment_id), f->offset, toBytes(f->payload)};
}

} // namespace mgkit
