// Whatever character a program prints, at whatever size and wherever the cursor stands, the
// daemon's screen takes it and reads as strict UTF-8. libvterm writes past a row a glyph it
// makes wider than the screen (a character and the marks it takes as wide after it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <span>
#include <string>

#include "mgd/terminals/screen.hpp"
#include "proto/tests/support/every_character.hpp"

namespace mgd::terminals_testing {
namespace { namespace MG_UNITY_ID {

using terminals::Screen;

std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Shortest forms of scalar values only.
bool strict_utf8(const std::string& s) {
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

// Feeds every batch and reads the screen after it, which makes the screen parse what it took.
void sweep(Screen& screen, std::string_view lead, std::string_view before, const std::string& what,
           std::uint32_t first = 0, std::uint32_t last = 0x10FFFF) {
    mg_testing::every_character(lead, before, [&](std::string_view batch) {
        screen.feed(bytes(batch));
        const std::string text = screen.text();
        if (!strict_utf8(text)) FAIL() << what << ": the screen does not read as UTF-8";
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
    struct Range {
        std::uint32_t first, last;
    };
    const Range ranges[] = {{0x300, 0x36f},   {0x483, 0x489},   {0x1100, 0x11ff}, {0x200b, 0x200f},
                            {0x20d0, 0x20f0}, {0x2e80, 0x2e9a}, {0x3000, 0x30ff}, {0xfe00, 0xfe2f},
                            {0xff00, 0xff10}, {0x1f300, 0x1f3ff}, {0x1f900, 0x1f91f}, {0xe0100, 0xe0110}};
    const char* const modes[] = {"", "\x1b#6", "\x1b[4h", "\x1b[?69h\x1b[2;3s", "\x1b[?7l", "\x1b[2;3r"};
    const auto start = std::chrono::steady_clock::now();
    for (int cols = 1; cols <= 8; ++cols) {
        for (const char* mode : modes) {
            for (int col = 0; col <= cols; ++col) {
                // At `cols` the row is full and a wrap is pending.
                const std::string lead = col < cols ? "\x18\x1b[2;" + std::to_string(col + 1) + "H"
                                                    : "\x18\x1b[2;1H" + std::string(static_cast<std::size_t>(cols), 'x');
                for (const auto& before : mg_testing::befores()) {
                    Screen screen(3, static_cast<std::uint16_t>(cols));
                    screen.feed(bytes("\x1b[2H"));
                    screen.feed(bytes(mode));
                    const std::string what = std::to_string(cols) + " columns at column " + std::to_string(col) +
                                             ", mode " + std::to_string(&mode - modes) + ", after " + before.name;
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
