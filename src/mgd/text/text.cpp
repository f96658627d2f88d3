/*
 * Decodes UTF-8 bytes to code points with replacement, encodes code points back, and trims white
 * space. utf8_lossy and trim_space pass through code points and back, so their result is valid
 * UTF-8 whatever came in. trim_ascii works on the raw bytes and returns a view of them. The
 * functions share no state.
 */
#include "mgd/text/text.hpp"

namespace mgd::text {

std::u32string decode_lossy(std::string_view s) {
    std::u32string out;
    // Each pass of the loop consumes at least one byte and appends one code point, so the byte
    // count is room enough.
    out.reserve(s.size());
    std::size_t i = 0, n = s.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned char b = byte(i);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Stays 0 for a byte that cannot start a sequence: a continuation byte, C0 or C1 (their
        // two-byte forms would be overlong), and F5 upward, which lies past U+10FFFF.
        std::size_t len = 0;
        char32_t cp = 0, min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
            min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
            min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
            min = 0x10000;
        }
        std::size_t k = 1;
        bool ok = len != 0;
        for (; ok && k < len; ++k) {
            if (i + k >= n || (byte(i + k) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (byte(i + k) & 0x3F);
            // Reject overlong, surrogate and out-of-range forms as early as the second byte.
            if (k == 1) {
                if ((len == 3 && b == 0xE0 && byte(i + 1) < 0xA0) || (len == 3 && b == 0xED && byte(i + 1) > 0x9F) ||
                    (len == 4 && b == 0xF0 && byte(i + 1) < 0x90) || (len == 4 && b == 0xF4 && byte(i + 1) > 0x8F)) {
                    ok = false;
                    break;
                }
            }
        }
        if (ok && cp >= min) {
            out.push_back(cp);
            i += len;
        } else {
            // k counts the lead byte plus the continuation bytes accepted before the failure. E2
            // 82 41 stops at k = 2: one U+FFFD, then "A". E0 80 stops at k = 1, so 80 is read
            // again and gets its own U+FFFD.
            out.push_back(U'\uFFFD');
            i += (k == 0 ? 1 : k); // the maximal invalid prefix
        }
    }
    return out;
}

// Relies on c being at most U+10FFFF and no surrogate, which holds for what decode_lossy yields.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        append_utf8(out, c);
    return out;
}

std::string utf8_lossy(std::string_view s) { return encode(decode_lossy(s)); }

namespace {

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

// Works on code points because many of these spaces take several bytes in UTF-8: U+00A0 is C2 A0.
// Text of nothing but spaces ends with begin == end and gives an empty string.
std::string trim_space(std::string_view s) {
    std::u32string chars = decode_lossy(s);
    std::size_t begin = 0, end = chars.size();
    while (begin < end && is_space(chars[begin])) ++begin;
    while (end > begin && is_space(chars[end - 1])) --end;
    return encode(std::u32string_view(chars).substr(begin, end - begin));
}

// The result points into the caller's text and must not outlive it. For "  ab " first is 2 and the
// last match 3, so two characters remain.
std::string_view trim_ascii(std::string_view s) {
    constexpr std::string_view blank = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(blank);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blank) - first + 1);
}

} // namespace mgd::text
