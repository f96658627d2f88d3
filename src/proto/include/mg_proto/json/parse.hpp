#pragma once
// Reading JSON text into a `Value`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mg_proto/json/error.hpp"
#include "mg_proto/json/value.hpp"

namespace mg_proto::json {

// Objects and arrays may nest this deep, the outermost counting as the first.
inline constexpr std::size_t max_depth = 127;

// Parses exactly one JSON value; white space may surround it. Failures are `Error`s ending
// in " at line L column C". Every value gets its ordinal in the text.
Value parse(std::string_view text);

// The byte offset in `text` (which parsed) of `anchor` of the value with `ordinal`.
std::optional<std::size_t> locate(std::string_view text, std::uint32_t ordinal, Anchor anchor);

} // namespace mg_proto::json
