/*
 * Converts between raw bytes and hex text so that tests can state keys and digests as readable
 * strings. The fixed-size decoder runs the general one first and then checks the byte count, and
 * both report bad input by throwing std::invalid_argument.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mg_crypto::test {

inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        // Upper-case digits are refused; to_hex writes lower case too, so both directions share
        // one spelling.
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::invalid_argument("bad hex digit");
    };
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        // The first digit is the high half: "a5" gives 10 << 4 | 5 = 165.
        out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return out;
}

inline std::array<std::uint8_t, 32> from_hex32(std::string_view hex) {
    const auto bytes = from_hex(hex);
    if (bytes.size() != 32) throw std::invalid_argument("expected 32 bytes of hex");
    std::array<std::uint8_t, 32> out{};
    for (std::size_t i = 0; i < 32; ++i) out[i] = bytes[i];
    return out;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace mg_crypto::test
