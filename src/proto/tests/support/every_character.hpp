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
