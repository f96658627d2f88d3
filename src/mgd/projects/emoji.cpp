/*
 * Decides whether a text is one emoji by checking its first character against fixed ranges and
 * then walking the rest. Each later character must extend the cluster, join it after U+200D or
 * complete a flag. The first one that does none of these begins a second cluster, and the text is
 * refused.
 */
#include "mgd/projects/emoji.hpp"

#include <string>

#include "mgd/text/text.hpp"

namespace mgd::projects {

namespace {

constexpr char32_t zwj = 0x200D;

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool is_regional_indicator(char32_t c) { return in(c, 0x1F1E6, 0x1F1FF); }

// Characters that continue the cluster before them.
bool is_extend(char32_t c) {
    return in(c, 0x0300, 0x036F) || in(c, 0x1AB0, 0x1AFF) || in(c, 0x1DC0, 0x1DFF) || in(c, 0x20D0, 0x20FF) ||
           in(c, 0xFE00, 0xFE0F) || in(c, 0xFE20, 0xFE2F) || in(c, 0x1F3FB, 0x1F3FF) || in(c, 0xE0020, 0xE007F) ||
           in(c, 0xE0100, 0xE01EF) || c == 0x200C || c == zwj;
}

bool is_pictographic(char32_t c) {
    // Both ranges lie inside U+1F000..U+1FAFF below, so they have to be ruled out first.
    if (is_regional_indicator(c) || in(c, 0x1F3FB, 0x1F3FF))
        return false;
    return c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 ||
           in(c, 0x2194, 0x21AA) || in(c, 0x2300, 0x23FF) || c == 0x24C2 || in(c, 0x25A0, 0x27BF) ||
           in(c, 0x2934, 0x2935) || in(c, 0x2B00, 0x2BFF) || c == 0x3030 || c == 0x303D || c == 0x3297 ||
           c == 0x3299 || in(c, 0x1F000, 0x1FAFF) || in(c, 0x1FC00, 0x1FFFD);
}

// Governs just the start of the text: U+2194 may follow a joiner, but cannot come first.
bool first_in_emoji_ranges(char32_t c) {
    return in(c, 0x2300, 0x27BF) || in(c, 0x2B00, 0x2BFF) || in(c, 0x1F000, 0x1FAFF);
}

} // namespace

bool is_single_emoji(std::string_view text) {
    if (text.empty())
        return false;
    std::u32string chars = mgd::text::decode_lossy(text);
    // The ranges lie wholly in the three- and four-byte forms.
    if (!first_in_emoji_ranges(chars[0]))
        return false;
    const bool pictographic_base = is_pictographic(chars[0]); // may start a ZWJ sequence
    std::size_t regional = is_regional_indicator(chars[0]) ? 1 : 0;
    for (std::size_t i = 1; i < chars.size(); ++i) {
        char32_t prev = chars[i - 1], c = chars[i];
        if (c == 0xFFFD)
            return false;
        if (is_extend(c))
            continue;
        // In U+1F468 U+200D U+1F4BB the joiner passes as an extender and the laptop passes here.
        if (prev == zwj && pictographic_base && is_pictographic(c))
            continue;
        // Two indicators make one flag; a third finds `regional` at 2 and is refused.
        if (is_regional_indicator(c) && regional == 1 && i == 1) {
            regional = 2;
            continue;
        }
        return false; // a second cluster begins
    }
    return true;
}

} // namespace mgd::projects
