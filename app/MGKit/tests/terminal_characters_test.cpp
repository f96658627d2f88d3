// Whatever character a program prints, at whatever size and wherever the cursor stands, the
// terminal view's screen takes it, keeps its cursor on the screen and reads as whole UTF-16.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>

#include "MGKit/Terminal/TerminalScreen.hpp"
#include "proto/tests/support/every_character.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

bool whole_utf16(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
        else if (s[i].isSurrogate()) return false;
    }
    return true;
}

void sweep(TerminalScreen& screen, std::string_view lead, std::string_view before, const std::string& what,
           std::uint32_t first = 0, std::uint32_t last = 0x10FFFF) {
    mg_testing::every_character(lead, before, [&](std::string_view batch) {
        screen.feed(QByteArray(batch.data(), qsizetype(batch.size())));
        const auto cursor = screen.cursor();
        if (cursor.row < 0 || cursor.row >= screen.rows() || cursor.col < 0 || cursor.col >= screen.cols())
            FAIL() << what << ": the cursor left the screen";
        if (!whole_utf16(screen.text())) FAIL() << what << ": the screen does not read as UTF-16";
    }, first, last);
}

TEST(TerminalScreenCharacters, EveryCodePointAfterEveryKindOfCharacterAtEveryWidthOnBothScreens) {
    const auto start = std::chrono::steady_clock::now();
    for (int cols = 1; cols <= 8; ++cols) {
        for (const bool alternate : {false, true}) {
            for (const auto& before : mg_testing::befores()) {
                TerminalScreen screen(3, cols);
                if (alternate) screen.feed("\x1b[?1049h");
                const std::string what = std::to_string(cols) + " columns, " + (alternate ? "alternate" : "main") +
                                         " screen, after " + before.name;
                sweep(screen, "", before.bytes, what);
                EXPECT_EQ(screen.altScreen(), alternate) << what;
            }
        }
    }
    std::printf("every code point: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// As the daemon's screen test of the same name: the blocks where libvterm's widths could
// matter, at every column, with a wrap pending and in the modes that move glyphs, with the fast
// paths and without.
TEST(TerminalScreenCharacters, MarksAndWideCharactersAtEveryColumnAndInEveryMode) {
    const auto& ranges = mg_testing::mark_ranges;
    const auto& modes = mg_testing::glyph_modes;
    const auto start = std::chrono::steady_clock::now();
    for (const bool fast : {true, false}) {
        for (int cols = 1; cols <= 8; ++cols) {
            for (std::size_t m = 0; m < std::size(modes); ++m) {
            const char* const mode = modes[m];
                for (int col = 0; col <= cols; ++col) {
                    const std::string lead = mg_testing::cursor_at(col, cols);
                    for (const auto& before : mg_testing::befores()) {
                        TerminalScreen screen(3, cols);
                        screen.setFastPaths(fast);
                        screen.feed("\x1b[2H");
                        screen.feed(mode);
                        const std::string what = std::to_string(cols) + " columns at column " + std::to_string(col) +
                                                 ", mode " + std::to_string(m) + ", after " + before.name +
                                                 (fast ? "" : ", no fast paths");
                        for (const auto& r : ranges) sweep(screen, lead, before.bytes, what, r.first, r.last);
                    }
                }
            }
        }
    }
    std::printf("every column and mode: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// A mark too wide for the screen joins the character before it in its cell; one that fits
// takes the columns libvterm gives it, as before.
TEST(TerminalScreenCharacters, AWideMarkJoinsItsCharacterWhereItWouldNotFit) {
    struct Case {
        int cols;
        QByteArray output;
        QString row;
        int cursor;
    };
    const Case cases[] = {
        {2, "A\xe3\x80\xaf", QString::fromUtf8("A\xe3\x80\xaf"), 1},
        {3, "\xe3\x81\x8b\xe3\x82\x99", QString::fromUtf8("\xe3\x81\x8b\xe3\x82\x99"), 2},
        {80, "A\xe3\x80\xaf", QString::fromUtf8("A\xe3\x80\xaf"), 3},
    };
    for (const auto& c : cases) {
        TerminalScreen screen(2, c.cols);
        screen.feed(c.output);
        EXPECT_EQ(screen.rowText(0), c.row) << c.cols;
        EXPECT_EQ(screen.cursor().col, c.cursor) << c.cols;
    }
}

} } // namespace MG_UNITY_ID
} // namespace mgkit
