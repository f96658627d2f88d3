#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mg_proto {

enum class TerminalOp : std::uint8_t {
    Output = 1,   // host to client: what the terminal's program wrote
    Snapshot = 2, // host to client: bytes that redraw the current screen
    Input = 3,    // client to host: keyboard input
    Reply = 4,    // client to host: the emulator's answers to the program's queries
    Refused = 5,  // host to client: input the terminal could not take; the payload says so in words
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

// The most input a terminal holds that its program has not read yet, and so the largest one
// input may be: far above what people paste, a bound on what a program that never reads costs.
inline constexpr std::size_t input_limit = 16u << 20;

// The words a person reads when a terminal could not take `bytes` of input while `held` bytes of
// earlier input still waited to go in.
std::string refusal_text(std::size_t bytes, std::size_t held);
// A size in bytes as people read it, to the nearest tenth: "512 bytes", "3.5 KiB", "16.0 MiB"; a
// refusal rounds a size just past the limit up, so it never reads as the limit itself.
std::string size_text(std::size_t bytes);

} // namespace terminal
} // namespace mg_proto
