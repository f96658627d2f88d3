// The daemon's screen of a terminal takes output in and parses it when read; a long run of
// lines is not drawn line by line. Whatever the output, the screen reads the same as an
// emulator fed one byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mgd/terminals/screen.hpp"
#include "proto/tests/support/every_character.hpp"
#include "proto/tests/support/terminal_engine_limits.hpp"
#include "proto/tests/support/terminal_modes.hpp"

namespace mgd::terminals_testing {
namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string lines(int from, int to, const std::string& eol = "\r\n") {
    std::string out;
    for (int i = from; i < to; ++i) out += "line " + std::to_string(i) + eol;
    return out;
}

struct Case {
    const char* name;
    std::string output;
};

TEST(TerminalScreen, ReadsLikeAnEmulatorFedByteByByte) {
    const std::string longLine(50, 'w');
    std::vector<Case> cases = {
        {"plain lines over a half-written screen", "top\r\nsecond row text\x1b[3;5H" + lines(0, 200)},
        {"plain lines ending without a line end", lines(0, 200) + "prompt$ "},
        {"a scroll region in force", "\x1b[3;8r" + lines(0, 200)},
        {"a scroll region set and reset", "\x1b[3;8r" + lines(0, 50) + "\x1b[r" + lines(50, 250)},
        {"left and right margins", "\x1b[?69h\x1b[5;20s" + lines(0, 200)},
        {"a soft reset", "\x1b[3;8r\x1b[!p" + lines(0, 200)},
        {"a full reset", "\x1b[3;8r\x1b" "c" + lines(0, 200)},
        // libvterm parts parameters at a colon too, and sets only the first mode of a list.
        {"a scroll region parted by a colon", "\x1b[1:8r" + lines(0, 200)},
        {"a scroll region after many zeros", "\x1b[" + std::string(80, '0') + "1;8r" + lines(0, 200)},
        {"no autowrap, then a list that names it second", "\x1b[?7l\x1b[?25;7h" + std::string(300, 'w') + "\r\n" + lines(0, 200)},
        {"a region with an intermediate", "\x1b[3;8r\x1b[1 r" + lines(0, 200)},
        {"colours before the lines", "\x1b[41;33mred\x1b[0m\r\n\x1b[44m" + lines(0, 200)},
        {"lines wider than the screen", [&] {
             std::string s;
             for (int i = 0; i < 100; ++i) s += longLine + std::to_string(i) + "\r\n";
             return s;
         }()},
        {"line feeds without carriage returns", "abc" + lines(0, 200, "\n")},
        {"a few lines, each many rows wide", [] {
             std::string s = "top\r\n";
             for (int i = 0; i < 6; ++i) s += std::string(95 + i, static_cast<char>('a' + i)) + "\r\n";
             return s;
         }()},
        {"lines of exactly the width and one past it", [] {
             std::string s;
             for (int i = 0; i < 40; ++i) s += std::string(i % 2 ? 30 : 31, static_cast<char>('a' + i % 26)) + "\r\n";
             return s;
         }()},
        {"wide lines written over by carriage returns", [] {
             std::string s;
             for (int i = 0; i < 30; ++i) s += std::string(70, 'x') + "\r" + std::string(35, 'y') + "\ryz" + std::to_string(i) + "\r\n";
             return s;
         }()},
        {"wide lines after the cursor came to the last column", "\x1b[4;30Hx" + std::string(200, 'w') + "\r\n" + std::string(95, 'v')},
        {"wide lines with line feeds alone", [] {
             std::string s = "\x1b[1;20H";
             for (int i = 0; i < 12; ++i) s += std::string(45, static_cast<char>('a' + i)) + "\n";
             return s + "\r\nend";
         }()},
        {"a line many screens wide", "top\r\n" + lines(0, 12) + std::string(1000, 'x') + "\r\nend"},
        {"a line many screens wide at the end", lines(0, 12) + std::string(1001, 'x')},
        {"a line of whole rows, many screens wide", lines(0, 12) + std::string(600, 'm') + "\r\n" + lines(12, 14)},
        {"a line many screens wide, written over after a return", lines(0, 12) + std::string(700, 'x') + "\r" + std::string(50, 'y') + "\nz"},
        {"a line many screens wide, then a screenful", lines(0, 12) + std::string(400, 'x') + "\r\n" + lines(12, 30)},
        {"a line of whole rows, then line feeds alone", lines(0, 12) + std::string(600, 'm') + "\n" + lines(12, 30, "\n")},
        {"a line many screens wide after a line feed alone", lines(0, 12) + "abc\n" + std::string(1000, 'k') + "\r\nend"},
        {"lines several screens wide", [] {
             std::string s;
             for (int i = 0; i < 8; ++i) s += std::string(333 + i, static_cast<char>('a' + i)) + "\r\n";
             return s + std::string(100, 'z');
         }()},
        {"a wrap pending after the lines, then a sequence", lines(0, 20) + std::string(30, 'z') + "\x1b[1mQ"},
        {"a wide line with autowrap off, then line feeds alone",
         "\x1b[?7l" + lines(0, 12) + [] {
             std::string s;
             for (int i = 0; i < 400; ++i) s += static_cast<char>('0' + i % 43);
             return s;
         }() + "\n" + lines(12, 27, "\n")},
        {"wide lines with autowrap off", "\x1b[?7l" + std::string(400, 'q') + "\r\n" + lines(0, 3) + std::string(300, 'r') + "\r\nlast"},
        {"autowrap off and on again", "\x1b[?1;7l" + std::string(300, 'q') + "\r\n\x1b[?7h" + std::string(300, 'r') + "\r\nlast"},
        {"autowrap off, then a soft reset", "\x1b[?7l\x1b[!p" + std::string(300, 'q') + "\r\nok" + std::string(200, 's')},
        {"autowrap off, then a full reset", "\x1b[?7l\x1b" "c" + std::string(300, 'q') + "\r\nok" + std::string(200, 's')},
        {"mixed line ends", lines(0, 60, "\n") + lines(60, 120) + lines(120, 180, "\n\r")},
        {"an unfinished title around the lines", "\x1b]0;title " + lines(0, 200) + "\x07" + lines(200, 205)},
        {"the alternate screen", "main\r\n\x1b[?1049h" + lines(0, 200) + "\x1b[?1049l" + lines(200, 230)},
        {"cursor keys mode and erasing", "\x1b[?1h\x1b[2J" + lines(0, 120) + "\x1b[2;3H\x1b[K" + lines(120, 125)},
        {"characters cut short around the lines",
         "ab\xcc\r\n" + lines(0, 30) + "c\xe2\x82\x1b[1md\xf0\x9f\x98" + lines(30, 60) + "\xff\xfe\x81 e\xc3"},
        {"UTF-8 around the lines", "caf\xc3\xa9\r\n" + lines(0, 200) + "\xe2\x82\xac " + lines(200, 400)},
        {"escape sequences in every line", [] {
             std::string s;
             for (int i = 0; i < 150; ++i) s += "\x1b[3" + std::to_string(i % 8) + "m" + std::to_string(i) + "\x1b[0m\r\n";
             return s;
         }()},
    };
    // A full screen of stale text, then from the top just fewer, just as many and just more
    // lines than it takes for the last screenful to land on rows scrolled in blank.
    const std::string stale = [] {
        std::string s;
        for (int i = 0; i < 10; ++i) s += "\x1b[" + std::to_string(i + 1) + ";1H" + std::string(30, 'X');
        return s;
    }();
    // Coloured lines with UTF-8, as `yes` of such a line prints them: fewer than, as many as and
    // more than a screenful, from the top, from the middle and over stale rows, and among them a
    // wide line, a line cut short, a line feed alone and a colour left unfinished.
    const auto coloured = [](int from, int to) {
        std::string out;
        for (int i = from; i < to; ++i)
            out += "\x1b[1;3" + std::to_string(i % 8) + "m\xe6\xbc\xa2 " + std::to_string(i) + " \x1b[42;30mline\x1b[0m \xe3\x81\x8b\r\n";
        return out;
    };
    for (int n : {1, 2, 5, 9, 10, 11, 18, 19, 20, 21, 40}) {
        cases.push_back({"coloured lines", coloured(0, n)});
        cases.push_back({"coloured lines from the middle", "\x1b[5;3Htext" + coloured(0, n) + "end"});
        cases.push_back({"coloured lines over stale rows", stale + "\x1b[10;1H" + coloured(0, n) + "\x1b[1mend"});
        cases.push_back({"coloured lines after a screenful", lines(0, 12) + coloured(0, n) + "\x1b[3Aup"});
        cases.push_back({"coloured lines and a wide one", coloured(0, n) + "\x1b[31m" + std::string(70, 'w') + "\xe6\xbc\xa2\r\n" + coloured(n, n + 12)});
        cases.push_back({"coloured lines and one cut short", coloured(0, n) + "\x1b[31mab\xe6\xbc\r\n" + coloured(n, n + 12) + "\xe6"});
        cases.push_back({"coloured lines and a line feed alone", coloured(0, n) + "\x1b[31mab\n" + coloured(n, n + 12)});
        cases.push_back({"coloured lines and an unfinished colour", coloured(0, n) + "\x1b[31;4" + coloured(n, n + 12)});
        cases.push_back({"coloured lines, then blank ones and a repeat", coloured(0, n) + "\r\n\r\n\x1b[0m\r\n\x1b[5b"});
    }
    // Carriage returns alone keep to the top row: a long run that counts its line feeds past
    // many blocks before it comes to them.
    std::string returns;
    for (int i = 0; i < 3000; ++i) returns += "ab\r";
    for (int n : {9, 10, 18, 19, 20, 21, 30})
        for (const char* tail : {"", "end"}) {
            cases.push_back({"lines over stale rows", stale + "\x1b[H" + lines(0, n) + tail});
            cases.push_back({"lines over stale rows after returns", stale + "\x1b[H" + returns + lines(0, n) + tail});
        }
    // A line that ends at the last column and a bare line feed: the wrap still pending stays
    // with a line feed that scrolls, not with one that moves down.
    for (int n : {6, 7, 8, 9, 10}) {
        cases.push_back({"a full row, then a line feed alone", lines(0, 12) + std::string(30, 'p') + "\nq\r\n" + lines(12, 12 + n) + "end"});
        cases.push_back({"whole rows many screens wide, then a line feed alone",
                         lines(0, 12) + std::string(600, 'p') + "\nq\r\n" + lines(12, 12 + n) + "end"});
    }
    // The same line feed among the last screenful's first moves: a screenful of lines before it,
    // so that the shortening can start up to a screenful earlier.
    for (int n : {0, 1, 2, 3})
        cases.push_back({"lines, a full row, then a line feed alone", lines(0, 24) + std::string(30, 'p') + "\nq\r\n" + lines(24, 24 + n) + "end"});
    cases.push_back({"stale rows, the cursor at the bottom", stale + "\x1b[10;1H\r\n" + lines(0, 12)});
    // Cut at the last wrap of a wide line, whose last row is short, over a stale bottom row; a
    // full row and a line feed before a return after it.
    for (int n : {5, 6, 7})
        cases.push_back({"a wide line, then a full row and a line feed alone, over stale rows",
                         stale + "\x1b[H" + lines(0, 12) + std::string(615, 'p') + "\r\n" + std::string(30, 'h') +
                             "\n\rq\r\n" + lines(12, 12 + n) + "end"});
    // The cases are written for 10 rows of 30; a screen of one row, narrow ones and a single
    // column find the counts' ends elsewhere.
    // A single column: a carriage return leaves a wrap pending there.
    cases.push_back({"returns and line feeds in a single column", "\x1b[H\x1b[2J\n\nza\r\nabc\r\nbc\r\n\n\n"});
    cases.push_back({"lines in a single column", lines(0, 40) + "ab\r\n\r\nc\rd\n" + lines(40, 45, "\n")});
    // A line of double width holds half the columns, however wide the screen.
    cases.push_back({"a long line on a line of double width", "\x1b#6\rabcdefghijklmnopqrstuvwxyz0123456789"});
    const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{10, 30}, {1, 8}, {4, 7}, {6, 1}, {1, 1}, {3, 2}};
    for (const auto& c : cases)
        for (const auto& [rows, cols] : sizes)
            for (std::size_t chunk : {std::size_t(7), std::size_t(4096), c.output.size()}) {
                terminals::Screen fast(rows, cols), slow(rows, cols);
                for (std::size_t at = 0; at < c.output.size(); at += chunk) fast.feed(bytes(c.output.substr(at, chunk)));
                for (char ch : c.output) {
                    slow.feed(bytes(std::string(1, ch)));
                    (void)slow.alternate(); // parses what came
                }
                const auto where = std::string(c.name) + ", " + std::to_string(rows) + " by " + std::to_string(cols) +
                                   ", chunks of " + std::to_string(chunk);
                EXPECT_EQ(fast.text(), slow.text()) << where;
                EXPECT_EQ(fast.alternate(), slow.alternate()) << where;
                EXPECT_EQ(fast.application_cursor(), slow.application_cursor()) << where;
            }
}

// libvterm keeps the scroll region, the margins and the saved cursor of the larger size; on a
// smaller screen the margins are the whole screen and a saved cursor comes to the nearest cell,
// so what follows lands on the screen.
TEST(TerminalScreen, ASmallerScreenKeepsNoMarginOrSavedCursorPastItsEdges) {
    struct Shrink {
        const char* name;
        std::uint16_t rows, cols;
        std::string before;
        std::uint16_t smaller_rows, smaller_cols;
        std::string after;
        std::string expected;
    };
    const std::vector<Shrink> cases = {
        {"a scroll region from below the new bottom", 10, 8, "\x1b[6r", 4, 40, "\n\n\n\nok", "\n\n\nok"},
        {"a scroll region that still fits", 10, 8, "\x1b[2;9r\x1b[9;1H", 6, 8, "a\r\nb\r\nc", "\n\n\na\nb\nc"},
        {"a saved cursor past the new edges", 10, 8, "\x1b[10;8H\x1b" "7", 4, 4, "\x1b" "8x", "\n\n\n   x"},
        {"a saved cursor past the new edges, on a line of double width", 10, 8, "\x1b[10;8H\x1b" "7", 4, 4,
         "\x1b" "8\x1b#6x", "\n\n\nx"},
        {"the cursor saved by the alternate screen", 10, 8, "\x1b[9;6H\x1b[?1049h", 4, 4, "\x1b[?1049lx", "\n\n\n   x"},
        {"a left margin past the new edge", 10, 40, "\x1b[?69h\x1b[30;40s", 10, 8, "\x1b[5;5Habcdefgh\x1b[P\r\n",
         "\n\n\n\n    abcd\nefgh"},
        {"a sequence cut by the resize", 6, 20, "\x1b[3", 3, 10, "1mred", "red"},
        {"a line of double width, then a single column", 4, 10, "\x1b#6ab", 4, 1, "\x1b[K\x1b[Kx", "x"},
        {"a line of double width on a single column", 4, 3, "", 4, 1, "\x1b#6\x1b[K\x1b[Kx\x1b#3y", "x\ny"},
        {"a wide character in a sequence cut by a narrowing to one column", 6, 10, "\x1b[\xbe\xe4\xa8\xa4", 6, 1, "rx",
         "\xef\xbf\xbd\n\xef\xbf\xbd\n\xef\xbf\xbd\nr\nx"},
    };
    for (const auto& c : cases) {
        terminals::Screen s(c.rows, c.cols);
        s.feed(bytes(c.before));
        (void)s.text();
        s.resize(c.smaller_rows, c.smaller_cols);
        s.feed(bytes(c.after));
        EXPECT_EQ(s.text(), c.expected) << c.name;
    }
}

namespace {

// Runs a case of `terminal_modes.hpp`: every read is UTF-8 and every row starts with its "x".
void run_mode_case(const mg_testing::ModeCase& c) {
    terminals::Screen s(static_cast<std::uint16_t>(c.rows), static_cast<std::uint16_t>(c.cols));
    for (const auto& step : c.steps) {
        s.feed(bytes(step.output));
        ASSERT_TRUE(mg_testing::strict_utf8(s.text())) << c.name;
        if (step.rows == 0) continue;
        s.resize(static_cast<std::uint16_t>(step.rows), static_cast<std::uint16_t>(step.cols));
        ASSERT_TRUE(mg_testing::strict_utf8(s.text())) << c.name;
    }
    const auto text = s.text();
    std::vector<std::string> rows;
    for (std::size_t at = 0;;) {
        const auto end = text.find('\n', at);
        rows.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.final_rows)) << c.name << ":\n" << text;
    for (const auto& row : rows) ASSERT_TRUE(row.starts_with('x')) << c.name << ":\n" << text;
}

}

// Every mode libvterm keeps, at the edges of the screen, then the screen made smaller down to one
// cell in every order against the alternate screens: erases and writes on every row land there,
// and every read is UTF-8 (libvterm wrote through a missing cell on a line of double width that
// origin mode kept from being made single on one column).
TEST(TerminalScreen, EveryModeSurvivesEveryResizeDownToOneCell) {
    for (const auto& c : mg_testing::mode_cases()) {
        run_mode_case(c);
        if (HasFatalFailure()) return;
    }
}

// The pen the screen gives back after a resize goes in SGRs libvterm keeps whole (it wrote a
// 17th parameter over its parser), and a single shift puts the next character in a stretch of its
// own, which marks after it could make wider than the screen.
TEST(TerminalScreen, WhatTheScreenWritesAroundTheEngineStaysInItsBounds) {
    for (const auto& c : mg_testing::engine_limit_cases()) {
        run_mode_case(c);
        if (HasFatalFailure()) return;
    }
}

// libvterm repeats (REP) by stepping the last character's width: it loops for ever when it has
// none (before anything was written, after a lone combining mark or a C1 control), and writes
// past the row's end from a wide one. It reads a sequence past a DEL in it.
TEST(TerminalScreen, ARepeatRepeatsOnlyACharacterThatTakesOneColumn) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[3b", ""},
        {"\x1b\x7f[3b", ""},
        {"x\x1b[3b", "xxxx"},
        {"x\x1b\x7f[3b", "xxxx"},
        {"\x1b[18G\xe6\x80\x8b\x1b[3bz", std::string(17, ' ') + "\xe6\x80\x8bz"},
        {"\xe2\x94\x80\x1b[2b", "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"},
        {"a\x1b[5C\xcc\x81\x1b[2bz", "a     z"},
        {"\xe2\x80\x8b\x1b[2bz", "z"},
        {"\xc2\x85\x1b[2bz", "\xef\xbf\xbdz"},
    };
    for (const auto& [output, expected] : cases) {
        terminals::Screen s(2, 20);
        s.feed(bytes(output));
        EXPECT_EQ(s.text(), expected) << output;
    }
    // A run shortened to its last lines, which print nothing: the repeat takes the character
    // before them, as the whole run gives it.
    for (const std::uint16_t rows : {1, 2}) {
        terminals::Screen s(rows, 54);
        s.feed(bytes("c\r\n\n\n\x1b[b"));
        EXPECT_EQ(s.text(), rows == 1 ? "c" : "\nc") << rows;
    }
}

TEST(TerminalScreen, OutputIsParsedWhenReadAndBeforeAResize) {
    terminals::Screen s(5, 20);
    s.feed(bytes(lines(0, 40)));
    EXPECT_GT(s.pending(), 0u);
    EXPECT_EQ(s.text(), "line 36\nline 37\nline 38\nline 39");
    EXPECT_EQ(s.pending(), 0u);
    // Written for 20 columns, then the screen narrows: the row was laid out at 20, not wrapped
    // over the next row at 10.
    s.feed(bytes("\x1b[1;1H" + std::string(20, 'x')));
    s.resize(5, 10);
    const auto text = s.text();
    EXPECT_EQ(text.substr(0, text.find('\n')), std::string(10, 'x'));
    EXPECT_NE(text.find("\nline 37"), std::string::npos) << text;
}

// libvterm's answer to a setting it does not know formats a bad string argument: the screen
// never lets it see one, wherever the output is cut, and the text around it shows.
TEST(TerminalScreen, SettingAndModeRequestsNeverReachTheEmulator) {
    const std::vector<Case> cases = {
        {"settings of an unknown kind", "a\x1bP$qzz\x1b\\b"},
        {"settings ended by a bell", "a\x1bP$qzz\ab"},
        {"a mode request", "a\x1b[?25$pb"},
    };
    for (const auto& c : cases) {
        for (std::size_t cut = 0; cut <= c.output.size(); ++cut) {
            terminals::Screen s(4, 20);
            s.feed(bytes(c.output.substr(0, cut)));
            (void)s.alternate(); // parses the first part alone
            s.feed(bytes(c.output.substr(cut)));
            EXPECT_EQ(s.text(), "ab") << c.name << ", cut at " << cut;
            EXPECT_FALSE(s.take_queried()) << c.name << ", cut at " << cut;
        }
    }
}

// libvterm takes UTF-8 forms of up to six bytes, and surrogates, as characters of their own: the
// screen shows each such character as U+FFFD, on the main and the alternate screen alike, and
// its text is UTF-8 however the output was cut.
TEST(TerminalScreen, CharactersThatAreNoUnicodeScalarValuesReadAsReplacements) {
    const std::string r = "\xef\xbf\xbd";
    const std::vector<std::pair<Case, std::string>> cases = {
        {{"past U+10FFFF", "A\xf4\x90\x80\x80" "B"}, "A" + r + "B"},
        {{"a lead byte F5", "A\xf5\x80\x80\x80" "B"}, "A" + r + "B"},
        {{"the largest four-byte form", "A\xf7\xbf\xbf\xbf" "B"}, "A" + r + "B"},
        {{"a five-byte form", "A\xf8\x88\x80\x80\x80" "B"}, "A" + r + "B"},
        {{"a six-byte form", "A\xfd\xbf\xbf\xbf\xbf\xbf" "B"}, "A" + r + "B"},
        {{"a high surrogate", "A\xed\xa0\x80" "B"}, "A" + r + "B"},
        {{"a low surrogate", "A\xed\xbf\xbf" "B"}, "A" + r + "B"},
        {{"U+10FFFF itself", "A\xf4\x8f\xbf\xbf" "B"}, "A\xf4\x8f\xbf\xbf" "B"},
    };
    for (const auto& [c, expected] : cases)
        for (const std::string screen : {"", "\x1b[?1049h"})
            for (std::size_t cut = 0; cut <= c.output.size(); ++cut) {
                terminals::Screen s(5, 40);
                s.feed(bytes(screen + c.output.substr(0, cut)));
                (void)s.alternate();
                s.feed(bytes(c.output.substr(cut) + "\r\n"));
                EXPECT_EQ(s.text(), expected) << c.name << (screen.empty() ? "" : " on the alternate screen") << ", cut at " << cut;
            }
}

} // namespace
} // namespace mgd::terminals_testing
