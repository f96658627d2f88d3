/*
 * Builds the pieces of JSON error messages: quoted strings, floats, descriptions of the value
 * found, lists of expected names, and the line and column of an offset. describe relies on
 * quote_debug and display_float for its text.
 */
#include "mg_proto/json/error.hpp"

#include <cmath>

#include "json/float_text.hpp"
#include "mg_proto/json/quote.hpp"
#include "mg_proto/json/write.hpp"

namespace mg_proto::json {

std::string quote_debug(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : s) {
        // Unsigned, so that bytes from 0x80 up pass the control test below and UTF-8 text is
        // copied unchanged.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u{";
                if (c >= 16) out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
                out += "}";
            } else {
                out.push_back(ch);
            }
        }
    }
    out += "\"";
    return out;
}

std::string display_float(double d) {
    // NaN and infinities have no digits to extract, so they must be handled before
    // shortest_digits.
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    auto t = detail::shortest_digits(d);
    const std::string_view digits = t.digits();
    std::string out = t.negative ? "-" : "";
    const int len = static_cast<int>(digits.size());
    // The value is below one: 0.001 has digits "1" and point -2, giving "0." then "00" then "1".
    if (t.point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-t.point), '0');
        out += digits;
    } else if (t.point >= len) {
        out += digits;
        out.append(static_cast<std::size_t>(t.point - len), '0');
        out += ".0";
    } else {
        out.append(digits, 0, static_cast<std::size_t>(t.point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(t.point));
    }
    return out;
}

std::string describe(const Value& v) {
    switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Int: return "integer `" + std::to_string(v.as_int()) + "`";
    case Kind::UInt: return "integer `" + std::to_string(v.as_uint()) + "`";
    case Kind::Double: return "floating point `" + display_float(v.as_double()) + "`";
    case Kind::String: return "string " + quote_debug(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    return "value";
}

// One name gives `a`, two give `a` or `b`, and three give one of `a`, `b`, `c`.
std::string expected_names(std::span<const std::string_view> names) {
    if (names.empty()) return "there are no variants";
    std::string out;
    if (names.size() > 2) out.append("one of ");
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out.append(names.size() == 2 ? " or " : ", ");
        out.push_back('`');
        out.append(names[i]);
        out.push_back('`');
    }
    return out;
}

std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return {line, offset - line_start};
}

} // namespace mg_proto::json
