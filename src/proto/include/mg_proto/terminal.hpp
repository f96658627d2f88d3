#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mg_proto {

enum class TerminalOp : std::uint8_t {
    Output = 1,   // host to client: what the terminal's program wrote
    Snapshot = 2, // host to client: bytes that redraw the current screen
    Input = 3,    // client to host: keyboard input
    Reply = 4,    // client to host: the emulator's answers to the program's queries
};

// Body layout: op (1 byte), terminal id (u32 little-endian), payload (the rest).
struct TerminalFrame {
    TerminalOp op;
    std::uint32_t terminal_id;
    std::span<const std::uint8_t> payload; // a view into the decoded body
};

namespace terminal {

inline constexpr std::size_t header_size = 5;

std::vector<std::uint8_t> encode(TerminalOp op, std::uint32_t terminal_id,
                                 std::span<const std::uint8_t> payload);
// Appends the body to `out`, e.g. after the kind byte.
void encode(TerminalOp op, std::uint32_t terminal_id, std::span<const std::uint8_t> payload,
            std::vector<std::uint8_t>& out);

// Nothing when the body is shorter than the header or the op is unknown.
std::optional<TerminalFrame> decode(std::span<const std::uint8_t> body) noexcept;

} // namespace terminal
} // namespace mg_proto
