/*
 * Splits a finite double into sign, shortest round-trip digits and decimal point by taking apart
 * the scientific form from to_chars.
 */
#include "json/float_text.hpp"

#include <charconv>

namespace mg_proto::json::detail {

Digits shortest_digits(double d) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const char* p = buf;
    const char* end = res.ptr;
    Digits out;
    if (p < end && *p == '-') {
        out.negative = true;
        ++p;
    }
    // "d.ddde+XX" or "de-XX"
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') out.buffer[out.length++] = *p;
    int exp = 0;
    if (p < end) ++p;
    bool negative_exp = false;
    if (p < end && (*p == '-' || *p == '+')) negative_exp = *p++ == '-';
    for (; p < end; ++p) exp = exp * 10 + (*p - '0');
    // One digit precedes the point in scientific form, hence the plus one: 1.5e+00 gives "15" with
    // point 1.
    out.point = (negative_exp ? -exp : exp) + 1;
    return out;
}

} // namespace mg_proto::json::detail
