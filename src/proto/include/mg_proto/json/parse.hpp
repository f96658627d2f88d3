#pragma once
// Reading JSON text into a `Value`.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Takes the elements of one array as they are parsed, so that a large list is never held whole:
// the array that is the value of the outermost object's member `key`. `open` is called as that
// array starts, with a lookup of the members read before it, and returns what takes each element
// (the array is then left empty), or nothing to keep the elements as usual.
struct ElementSink {
    std::string_view key;
    std::function<std::function<void(Value&&)>(const std::function<const Value*(std::string_view)>& before)> open;
};
Value parse(std::string_view text, const ElementSink& sink);

// The byte offset in `text` (which parsed) of `anchor` of the value with `ordinal`.
std::optional<std::size_t> locate(std::string_view text, std::uint32_t ordinal, Anchor anchor);

} // namespace mg_proto::json
