#pragma once
// Walking UTF-8 text by Unicode scalar values, for excerpts and trimming.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mg_proto::domain::text {

struct Scalar {
    std::size_t offset; // byte offset in the text
    std::size_t length; // bytes
    char32_t value;
};

// The scalars of `s`; a byte that starts no well-formed sequence counts as one scalar of its own.
inline std::vector<Scalar> scalars(std::string_view s) {
    std::vector<Scalar> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        if (i + len > s.size()) len = 1;
        char32_t v = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                len = 1;
                v = b;
                break;
            }
            v = (v << 6) | (c & 0x3F);
        }
        out.push_back({i, len, v});
        i += len;
    }
    return out;
}

// The White_Space property.
inline bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

inline std::string_view trim_start(std::string_view s) {
    for (const auto& sc : scalars(s))
        if (!is_space(sc.value)) return s.substr(sc.offset);
    return {};
}

} // namespace mg_proto::domain::text
