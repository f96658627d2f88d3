#pragma once
// Shortest round-trip digits of a double, the base of both float renderings.

#include <string>

namespace mg_proto::json::detail {

struct Digits {
    bool negative = false;
    std::string digits; // significant digits, no leading zero unless the value is zero
    int point = 0;      // decimal point position relative to the first digit (value = 0.d1d2.. * 10^point)
};

Digits shortest_digits(double d);

} // namespace mg_proto::json::detail
