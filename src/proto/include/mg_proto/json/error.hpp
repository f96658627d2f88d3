#pragma once
// Refusals of the JSON readers. `Error` is what callers see; `ReadError` travels inside a read
// and carries where in the source it happened, so that a reader of text can add the position.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mg_proto/json/value.hpp"

namespace mg_proto::json {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message), message_(message) {}
    Error(const std::string& message, std::size_t line, std::size_t column)
        : std::runtime_error(message + " at line " + std::to_string(line) + " column " + std::to_string(column)),
          message_(message), line_(line), column_(column) {}

    // The refusal without the position suffix.
    const std::string& message() const noexcept { return message_; }
    std::optional<std::size_t> line() const noexcept { return line_; }
    std::optional<std::size_t> column() const noexcept { return column_; }

private:
    std::string message_;
    std::optional<std::size_t> line_, column_;
};

// Which point of a value in the source text an error refers to.
enum class Anchor : std::uint8_t {
    End,    // just after the value (the reader consumed it)
    Begin,  // at the value's first character, not consumed
    Peek,   // the value's first character, looked at
    KeyEnd, // just after the key of the member holding the value
};

// Thrown inside a read; the public readers turn it into an `Error`.
class ReadError : public std::runtime_error {
public:
    ReadError(std::string message, std::uint32_t ordinal, Anchor anchor)
        : std::runtime_error(message), message_(std::move(message)), ordinal_(ordinal), anchor_(anchor) {}
    const std::string& message() const noexcept { return message_; }
    std::uint32_t ordinal() const noexcept { return ordinal_; }
    Anchor anchor() const noexcept { return anchor_; }

private:
    std::string message_;
    std::uint32_t ordinal_;
    Anchor anchor_;
};

// How a value is named in refusals: "null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"x\"", "sequence", "map".
std::string describe(const Value& v);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

// A double as a refusal names it: every digit in place, never an exponent, always a decimal point.
std::string display_float(double d);

// Line and column (1-based line; column counts the characters before `offset` on its line).
std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset);

} // namespace mg_proto::json
