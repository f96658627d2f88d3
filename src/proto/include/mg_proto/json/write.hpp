#pragma once
// Compact JSON text: no white space, strings escaped, numbers as they were.

#include <cstdint>
#include <string>
#include <string_view>

#include "mg_proto/json/value.hpp"

namespace mg_proto::json {

// Quote, backslash and U+0000..U+001F escaped ("\b", "\t", "\n", "\f", "\r", else "\u00xx");
// everything else, U+007F and non-ASCII included, as its bytes.
void write_string(std::string& out, std::string_view s);
void write_uint(std::string& out, std::uint64_t u);
void write_int(std::string& out, std::int64_t i);
// Shortest text that reads back, always with a fraction or an exponent; non-finite as null.
void write_double(std::string& out, double d);
void write_value(std::string& out, const Value& v);

} // namespace mg_proto::json
