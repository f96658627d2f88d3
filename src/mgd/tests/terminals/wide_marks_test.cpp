// Whatever character a program prints, at whatever size and wherever the cursor stands, the
// daemon's screen takes it and reads as strict UTF-8. libvterm writes past a row a glyph it
// makes wider than the screen (a character and the marks it takes as wide after it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <span>
#include <iterator>
#include <string>

#include "mgd/terminals/screen.hpp"
#include "proto/tests/support/every_character.hpp"

namespace mgd::terminals_testing {
namespace { namespace MG_UNITY_ID {

using terminals::Screen;

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Feeds every batch and reads the screen after it, which makes the screen parse what it took.
void sweep(Screen& screen, std::string_view lead, std::string_view before, const std::string& what,
           std::uint32_t first = 0, std::uint32_t last = 0x10FFFF) {
    mg_testing::every_character(lead, before, [&](std::string_view batch) {
        screen.feed(bytes(batch));
        const std::string text = screen.text();
        if (!mg_testing::strict_utf8(text)) FAIL() << what << ": the screen does not read as UTF-8";
    }, first, last);
}

TEST(TerminalScreenCharacters, EveryCodePointAfterEveryKindOfCharacterAtEveryWidthOnBothScreens) {
    const auto start = std::chrono::steady_clock::now();
    for (int cols = 1; cols <= 8; ++cols) {
        for (const bool alternate : {false, true}) {
            for (const auto& before : mg_testing::befores()) {
                Screen screen(3, static_cast<std::uint16_t>(cols));
                if (alternate) screen.feed(bytes("\x1b[?1049h"));
                const std::string what = std::to_string(cols) + " columns, " + (alternate ? "alternate" : "main") +
                                         " screen, after " + before.name;
                sweep(screen, "", before.bytes, what);
                EXPECT_EQ(screen.alternate(), alternate) << what;
            }
        }
    }
    std::printf("every code point: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The marks and wide characters of every block where libvterm's widths could matter, after
// every kind, with the cursor at every column, with a wrap pending, and in the modes that change
// where a glyph goes: lines of double width, insert mode, side margins, no autowrap, a region.
TEST(TerminalScreenCharacters, MarksAndWideCharactersAtEveryColumnAndInEveryMode) {
    const auto& ranges = mg_testing::mark_ranges;
    const auto& modes = mg_testing::glyph_modes;
    const auto start = std::chrono::steady_clock::now();
    for (int cols = 1; cols <= 8; ++cols) {
        for (std::size_t m = 0; m < std::size(modes); ++m) {
            const char* const mode = modes[m];
            for (int col = 0; col <= cols; ++col) {
                const std::string lead = mg_testing::cursor_at(col, cols);
                for (const auto& before : mg_testing::befores()) {
                    Screen screen(3, static_cast<std::uint16_t>(cols));
                    screen.feed(bytes("\x1b[2H"));
                    screen.feed(bytes(mode));
                    const std::string what = std::to_string(cols) + " columns at column " + std::to_string(col) +
                                             ", mode " + std::to_string(m) + ", after " + before.name;
                    for (const auto& r : ranges) sweep(screen, lead, before.bytes, what, r.first, r.last);
                }
            }
        }
    }
    std::printf("every column and mode: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The marks the guard keeps apart, and what the screen makes of them.
TEST(TerminalScreenCharacters, AWideMarkTooWideForTheScreenJoinsTheCharacterBeforeIt) {
    struct Case {
        int cols;
        std::string output;
        std::string text;
        std::string later = {}; // the next read
    };
    const Case cases[] = {
        {2, "A\xe3\x80\xaf", "A\xe3\x80\xaf"},
        {3, "\xe3\x81\x8b\xe3\x82\x99", "\xe3\x81\x8b\xe3\x82\x99"},
        {2, "\xe3\x80\xaa", "\xe3\x80\xaa"},
        // Split across two reads, and cut inside the mark.
        {2, "A\xe3\x80", "A\xe3\x80\xaf", "\xaf"},
        {4, "A\xe3\x80\xaa\xe3\x80\xab\xe3\x80\xac", "A\xe3\x80\xaa\xe3\x80\xab\xe3\x80\xac"},
        // A form longer than needed is U+FFFD to libvterm, one column wide (not the control or
        // DEL it spells, which take none).
        {4, "\xc1\xbf\xe3\x80\xad\xe3\x80\xad\xe3\x80\xad", "\xef\xbf\xbd\xe3\x80\xad\xe3\x80\xad\xe3\x80\xad"},
        {4, "\xe0\x80\x80\xe3\x80\xad\xe3\x80\xad", "\xef\xbf\xbd\xe3\x80\xad\xe3\x80\xad"},
        // In a title the mark is no text: it passes as it is.
        {2, "\x1b]0;A\xe3\x80\xaf\x07" "B", "B"},
    };
    for (const auto& c : cases) {
        Screen screen(2, static_cast<std::uint16_t>(c.cols));
        screen.feed(bytes(c.output));
        screen.feed(bytes(c.later));
        EXPECT_EQ(screen.text(), c.text) << c.cols << " columns";
    }
}

// A glyph that fits stays as libvterm draws it: the guard changes nothing there.
TEST(TerminalScreenCharacters, AWideMarkThatFitsIsDrawnAsBefore) {
    Screen screen(2, 80);
    // libvterm gives the glyph three columns: the Z comes after them, where the Y goes.
    screen.feed(bytes("A\xe3\x80\xafZ\r\x1b[3CY"));
    EXPECT_EQ(screen.text(), "A\xe3\x80\xaf" "Y");
}

} } // namespace MG_UNITY_ID
} // namespace mgd::terminals_testing
