#pragma once
// Program output that writes every code point, U+0000 to U+10FFFF (surrogates in their
// three-byte forms, which a decoder takes as U+FFFD), each right after a character of a kind
// (or after a control: nothing), in batches a screen is fed one at a time. A terminal
// screen of any size and in any mode is held to take all of it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mg_testing {

// What comes right before each code point in the same stretch of text.
struct Before {
    const char* name;
    std::string_view bytes;
};

inline const std::vector<Before>& befores() {
    static const std::vector<Before> kinds = {
        {"nothing", "\r"}, // a control ends the stretch before
        {"ASCII", "A"},
        {"a wide character", "\xe3\x81\x8b"},                  // か
        {"an emoji", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"},      // thumbs up with a skin tone
        {"a combining mark", "e\xcc\x81"},                     // e and U+0301
        {"a wide mark", "\xe3\x81\x8b\xe3\x82\x99"},           // か and U+3099
        {"a joiner", "\xf0\x9f\x91\xa9\xe2\x80\x8d"},          // woman, ZWJ
    };
    return kinds;
}

// Strict UTF-8: shortest forms of Unicode scalar values only.
inline bool strict_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = p + s.size();
    while (p < end) {
        const unsigned char b = *p;
        int length = b < 0x80 ? 1 : b >= 0xc2 && b < 0xe0 ? 2 : b >= 0xe0 && b < 0xf0 ? 3 : b >= 0xf0 && b < 0xf5 ? 4 : 0;
        std::uint32_t c = length == 1 ? b : b & (0x7fu >> length);
        for (int i = 1; length && i < length; ++i) {
            if (p + i >= end || (p[i] & 0xc0) != 0x80) length = 0;
            else c = c << 6 | (p[i] & 0x3fu);
        }
        const int needed = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (length == 0 || needed != length || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
        p += length;
    }
    return true;
}

// The blocks where libvterm's widths could matter (marks, jamo, wide and emoji blocks), and the
// modes that change where a glyph goes: a line of double width, insert mode, side margins, no
// autowrap, a scroll region. Swept with the cursor at every column and with a wrap pending.
struct Range {
    std::uint32_t first, last;
};
inline constexpr Range mark_ranges[] = {{0x300, 0x36f},   {0x483, 0x489},     {0x1100, 0x11ff},   {0x200b, 0x200f},
                                        {0x20d0, 0x20f0}, {0x2e80, 0x2e9a},   {0x3000, 0x30ff},   {0xfe00, 0xfe2f},
                                        {0xff00, 0xff10}, {0x1f300, 0x1f3ff}, {0x1f900, 0x1f91f}, {0xe0100, 0xe0110}};
inline constexpr const char* glyph_modes[] = {"", "\x1b#6", "\x1b[4h", "\x1b[?69h\x1b[2;3s", "\x1b[?7l", "\x1b[2;3r"};

// The bytes that put the cursor at `col` (from 0) of the second row, or, at `cols`, after a
// full second row with its wrap pending.
inline std::string cursor_at(int col, int cols) {
    return col < cols ? "\x18\x1b[2;" + std::to_string(col + 1) + "H" : "\x18\x1b[2;1H" + std::string(std::size_t(cols), 'x');
}

inline void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// Calls `feed(batch)` with batches that together write every code point from `first` to `last`
// right after `before` (in the same stretch of text: a combining mark joins it), each case put
// after `lead` (bytes that move the cursor, or none). Every batch starts at the top left, and a
// CAN follows ESC, which would take what follows as its sequence.
template <class Feed>
void every_character(std::string_view lead, std::string_view before, Feed&& feed, std::uint32_t first = 0,
                     std::uint32_t last = 0x10FFFF, std::uint32_t per_batch = 16384) {
    std::string batch;
    batch.reserve(per_batch * (lead.size() + before.size() + 5) + 8);
    for (std::uint32_t c = first; c <= last; ++c) {
        if (batch.empty()) batch += "\x18\x1b[H";
        batch += lead;
        batch += before;
        append_utf8(batch, c);
        if (c == 0x1b) batch += '\x18';
        if ((c - first + 1) % per_batch == 0 || c == last) {
            feed(std::string_view(batch));
            batch.clear();
        }
    }
}

} // namespace mg_testing
