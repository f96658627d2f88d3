#pragma once
// The colours of every terminal view and of the terminal chrome around it, as 0xRRGGBB.

#include <array>
#include <cstdint>

namespace mgkit::TerminalTheme {

inline constexpr std::uint32_t background = 0x16181d;
inline constexpr std::uint32_t headerBackground = 0x1f2229;
inline constexpr std::uint32_t foreground = 0xd8dee9;
inline constexpr std::uint32_t secondary = 0x8b93a1;
inline constexpr std::uint32_t caret = 0x528bff;
inline constexpr std::uint32_t selection = 0x3b475e;
inline constexpr int fontSize = 13;

// Black, red, green, yellow, blue, magenta, cyan, white, then their bright forms.
inline constexpr std::array<std::uint32_t, 16> ansiColors{
    0x1d2026, 0xe06c75, 0x98c379, 0xe5c07b, 0x61afef, 0xc678dd, 0x56b6c2, 0xd8dee9,
    0x5c6370, 0xf07f88, 0xb5e095, 0xf5d38f, 0x80c4ff, 0xd995ec, 0x6fd0db, 0xffffff,
};

} // namespace mgkit::TerminalTheme
