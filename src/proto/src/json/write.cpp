#include "mg_proto/json/write.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/float_text.hpp"

namespace mg_proto::json {

namespace {

// Whether any of the 8 bytes at `p` is a quote, a backslash or below U+0020. Exact as a whole,
// which is all the scan needs: a block that says yes is then looked at byte by byte.
inline bool needs_escape8(const char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    auto zero_byte = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below_space = (v - ones * 0x20) & ~v & highs;
    return (below_space | zero_byte(v ^ (ones * '"')) | zero_byte(v ^ (ones * '\\'))) != 0;
}

inline bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void write_escape(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (c) {
    case '"': out.append("\\\""); break;
    case '\\': out.append("\\\\"); break;
    case '\b': out.append("\\b"); break;
    case '\t': out.append("\\t"); break;
    case '\n': out.append("\\n"); break;
    case '\f': out.append("\\f"); break;
    case '\r': out.append("\\r"); break;
    default: {
        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        out.append(u, sizeof u);
    }
    }
}

// The first byte of `s` that must be escaped, or its end.
inline const char* first_escape(std::string_view s) {
    const char* p = s.data();
    const char* const end = p + s.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time: the offset of the first quote, backslash or byte below U+0020.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), below = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(v, below), below));
        if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (end - p >= 8 && !needs_escape8(p)) p += 8;
    while (p < end && !needs_escape(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// `s` between quotes and then `tail` (none, or ':' after a key), when nothing in it needs an
// escape: one append, the usual case, instead of one per piece.
void write_plain(std::string& out, std::string_view s, std::string_view tail) {
    const std::size_t at = out.size();
    out.append(s.size() + 2 + tail.size(), '"');
    char* d = out.data() + at + 1;
    std::memcpy(d, s.data(), s.size());
    if (!tail.empty()) std::memcpy(d + s.size() + 1, tail.data(), tail.size());
}

void write_escaped(std::string& out, std::string_view s, const char* p) {
    const char* const end = s.data() + s.size();
    const char* run = s.data(); // start of the pending run of bytes that need no escape
    out.push_back('"');
    for (;;) {
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) break;
        write_escape(out, static_cast<unsigned char>(*p));
        run = ++p;
        p = first_escape({p, static_cast<std::size_t>(end - p)});
    }
    out.push_back('"');
}

// A string and what follows it.
void write_string_then(std::string& out, std::string_view s, std::string_view tail) {
    const char* p = first_escape(s);
    if (p == s.data() + s.size()) return write_plain(out, s, tail);
    write_escaped(out, s, p);
    out.append(tail);
}

} // namespace

void write_string(std::string& out, std::string_view s) { write_string_then(out, s, {}); }

void write_uint(std::string& out, std::uint64_t u) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, u);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void write_int(std::string& out, std::int64_t i) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void write_double(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    const auto t = detail::shortest_digits(d);
    const std::string_view digits = t.digits();
    // Built in place and appended once: at most a sign, 17 digits, 16 zeros and ".0", or an
    // exponent form.
    char buf[48];
    char* o = buf;
    auto put = [&o](std::string_view text) {
        std::memcpy(o, text.data(), text.size());
        o += text.size();
    };
    auto zeros = [&o](int n) {
        std::memset(o, '0', static_cast<std::size_t>(n));
        o += n;
    };
    if (t.negative) *o++ = '-';
    const int len = static_cast<int>(digits.size());
    const int kk = t.point;
    if (kk >= len && kk <= 16) {
        // 1234e7 -> 12340000000.0
        put(digits);
        zeros(kk - len);
        put(".0");
    } else if (kk > 0 && kk <= 16) {
        // 1234e-2 -> 12.34
        put(digits.substr(0, static_cast<std::size_t>(kk)));
        *o++ = '.';
        put(digits.substr(static_cast<std::size_t>(kk)));
    } else if (kk > -5 && kk <= 0) {
        // 1234e-6 -> 0.001234
        put("0.");
        zeros(-kk);
        put(digits);
    } else {
        // 1e30, 1.234e33, 1e-7
        *o++ = digits[0];
        if (len > 1) {
            *o++ = '.';
            put(digits.substr(1));
        }
        *o++ = 'e';
        o = std::to_chars(o, buf + sizeof buf, kk - 1).ptr;
    }
    out.append(buf, static_cast<std::size_t>(o - buf));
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
            write_string_then(out, m.key, ":");
            write_value(out, m.value);
        }
        out.push_back('}');
        break;
    }
    }
}

} // namespace mg_proto::json
