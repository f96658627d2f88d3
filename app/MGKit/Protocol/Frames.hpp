#pragma once
// The binary bodies after the frame-kind byte: terminal frames and upload frames, as owning
// values over the shared codecs of mg_proto.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <QByteArray>

#include "mg_proto/frames.hpp"
#include "mg_proto/messages/hello.hpp"
#include "mg_proto/terminal.hpp"
#include "mg_proto/upload.hpp"

namespace mgkit {

inline constexpr std::uint32_t mgProtocolVersion = mg_proto::messages::protocol_version;

using FrameKind = mg_proto::FrameKind;

inline std::span<const std::uint8_t> bytesOf(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

struct TerminalFrame {
    using Op = mg_proto::TerminalOp;
    Op op = Op::Output;
    std::uint32_t terminalId = 0;
    QByteArray payload;

    // The body, without the kind byte.
    QByteArray encoded() const;
    // Nothing for a body that is too short or has an unknown op.
    static std::optional<TerminalFrame> decoding(std::span<const std::uint8_t> body);
    friend bool operator==(const TerminalFrame&, const TerminalFrame&) = default;
};

struct UploadFrame {
    using Op = mg_proto::UploadOp;
    Op op = Op::Data;
    std::string attachmentId;
    std::uint64_t offset = 0;
    QByteArray payload;

    // Throws std::invalid_argument for an id of more than 255 bytes (ids come from the host).
    QByteArray encoded() const;
    // Nothing for a truncated body, an unknown op, or an id that is not UTF-8 (such an id could
    // match no upload anyway).
    static std::optional<UploadFrame> decoding(std::span<const std::uint8_t> body);
    friend bool operator==(const UploadFrame&, const UploadFrame&) = default;
};

} // namespace mgkit
