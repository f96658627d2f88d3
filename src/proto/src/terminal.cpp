#include <mg_proto/terminal.hpp>

namespace mg_proto::terminal {

std::vector<std::uint8_t> encode(TerminalOp op, std::uint32_t terminal_id,
                                 std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> out;
    out.reserve(header_size + payload.size());
    encode(op, terminal_id, payload, out);
    return out;
}

void encode(TerminalOp op, std::uint32_t terminal_id, std::span<const std::uint8_t> payload,
            std::vector<std::uint8_t>& out) {
    out.reserve(out.size() + header_size + payload.size());
    out.push_back(static_cast<std::uint8_t>(op));
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(terminal_id >> shift));
    }
    out.insert(out.end(), payload.begin(), payload.end());
}

std::optional<TerminalFrame> decode(std::span<const std::uint8_t> body) noexcept {
    if (body.size() < header_size) return std::nullopt;
    if (body[0] < 1 || body[0] > 4) return std::nullopt;
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < 4; ++i) id |= std::uint32_t{body[1 + i]} << (8 * i);
    return TerminalFrame{static_cast<TerminalOp>(body[0]), id, body.subspan(header_size)};
}

} // namespace mg_proto::terminal
