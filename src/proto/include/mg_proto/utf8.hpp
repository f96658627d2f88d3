#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace mg_proto {

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::span<const std::uint8_t> bytes) noexcept;
bool is_valid_utf8(std::string_view text) noexcept;

} // namespace mg_proto
