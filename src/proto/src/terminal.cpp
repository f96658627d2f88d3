/*
 * Encodes and decodes terminal frames: an op byte, the terminal id in four bytes with the lowest
 * first, then the payload. It also words sizes and the refusal of input that does not fit.
 */
#include <mg_proto/terminal.hpp>

#include <cstdio>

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
    // The frame is appended; what out already holds stays in front.
    out.reserve(out.size() + header_size + payload.size());
    out.push_back(static_cast<std::uint8_t>(op));
    // An id of 0x01020304 goes out as 04 03 02 01, and decode shifts the bytes back the same way.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(terminal_id >> shift));
    }
    out.insert(out.end(), payload.begin(), payload.end());
}

std::optional<TerminalFrame> decode(std::span<const std::uint8_t> body) noexcept {
    if (body.size() < header_size) return std::nullopt;
    // Checked before the cast below, so a new op outside 1 to 5 needs this range widened too.
    if (body[0] < 1 || body[0] > 5) return std::nullopt;
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < 4; ++i) id |= std::uint32_t{body[1 + i]} << (8 * i);
    return TerminalFrame{static_cast<TerminalOp>(body[0]), id, body.subspan(header_size)};
}

namespace {

// The size in tenths of its unit, to the nearest or rounded up.
std::string size_in_tenths(std::size_t bytes, bool up) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    char out[32];
    const bool mib = bytes >= (1u << 20);
    const std::size_t unit = mib ? 1u << 20 : 1u << 10;
    // Whole-number rounding: 1537 bytes give 15 tenths to the nearest, "1.5 KiB", but 16 when
    // rounded up, "1.6 KiB".
    const auto tenths = (bytes * 10 + (up ? unit - 1 : unit / 2)) / unit;
    std::snprintf(out, sizeof out, "%zu.%zu %s", tenths / 10, tenths % 10, mib ? "MiB" : "KiB");
    return out;
}

// A size past a bound never reads as the bound itself: rounded up where the nearest would.
std::string size_past(std::size_t bytes, std::size_t bound) {
    const auto nearest = size_in_tenths(bytes, false);
    return bytes > bound && nearest == size_in_tenths(bound, false) ? size_in_tenths(bytes, true) : nearest;
}

} // namespace

std::string size_text(std::size_t bytes) { return size_in_tenths(bytes, false); }

std::string refusal_text(std::size_t bytes, std::size_t held) {
    std::string text = "The terminal could not take this input of " + size_past(bytes, input_limit) + ": ";
    // Waiting input is named only when this input would fit by itself; otherwise the limit alone
    // explains the refusal.
    if (bytes > input_limit || held == 0) return text + "it takes at most " + size_text(input_limit) + " at a time.";
    return text + size_text(held) + " of earlier input still waits to go in, and it holds at most " +
           size_text(input_limit) + ".";
}

} // namespace mg_proto::terminal
