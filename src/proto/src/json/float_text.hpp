#pragma once
// Shortest round-trip digits of a double, the base of both float renderings.

#include <cstddef>
#include <string_view>

namespace mg_proto::json::detail {

struct Digits {
    bool negative = false;
    int point = 0; // decimal point position relative to the first digit (value = 0.d1d2.. * 10^point)
    // Significant digits, no leading zero unless the value is zero. Kept in place: this runs for
    // every number written.
    char buffer[24];
    std::size_t length = 0;
    std::string_view digits() const { return {buffer, length}; }
};

Digits shortest_digits(double d);

} // namespace mg_proto::json::detail
