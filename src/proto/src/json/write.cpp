#include "mg_proto/json/write.hpp"

#include <charconv>
#include <cmath>

#include "json/float_text.hpp"

namespace mg_proto::json {

void write_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0; // start of the pending run of bytes that need no escape
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\f': out.append("\\f"); break;
        case '\r': out.append("\\r"); break;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

void write_uint(std::string& out, std::uint64_t u) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, u);
    out.append(buf, r.ptr);
}

void write_int(std::string& out, std::int64_t i) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, r.ptr);
}

void write_double(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    auto t = detail::shortest_digits(d);
    if (t.negative) out.push_back('-');
    const int len = static_cast<int>(t.digits.size());
    const int kk = t.point;
    if (kk >= len && kk <= 16) {
        // 1234e7 -> 12340000000.0
        out.append(t.digits);
        out.append(static_cast<std::size_t>(kk - len), '0');
        out.append(".0");
    } else if (kk > 0 && kk <= 16) {
        // 1234e-2 -> 12.34
        out.append(t.digits, 0, static_cast<std::size_t>(kk));
        out.push_back('.');
        out.append(t.digits, static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // 1234e-6 -> 0.001234
        out.append("0.");
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(t.digits);
    } else {
        // 1e30, 1.234e33, 1e-7
        out.push_back(t.digits[0]);
        if (len > 1) {
            out.push_back('.');
            out.append(t.digits, 1);
        }
        out.push_back('e');
        write_int(out, kk - 1);
    }
}

void write_value(std::string& out, const Value& v) {
    switch (v.kind()) {
    case Kind::Null: out.append("null"); break;
    case Kind::Bool: out.append(v.as_bool() ? "true" : "false"); break;
    case Kind::Int: write_int(out, v.as_int()); break;
    case Kind::UInt: write_uint(out, v.as_uint()); break;
    case Kind::Double: write_double(out, v.as_double()); break;
    case Kind::String: write_string(out, v.as_string()); break;
    case Kind::Array: {
        out.push_back('[');
        bool first = true;
        for (const auto& e : v.as_array()) {
            if (!first) out.push_back(',');
            first = false;
            write_value(out, e);
        }
        out.push_back(']');
        break;
    }
    case Kind::Object: {
        out.push_back('{');
        bool first = true;
        for (const auto& m : v.as_object()) {
            if (!first) out.push_back(',');
            first = false;
            write_string(out, m.key);
            out.push_back(':');
            write_value(out, m.value);
        }
        out.push_back('}');
        break;
    }
    }
}

} // namespace mg_proto::json
