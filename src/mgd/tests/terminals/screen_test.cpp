// The daemon's screen of a terminal takes output in and parses it when read; a long run of
// plain lines is not drawn line by line. Whatever the output, the screen reads the same as an
// emulator fed one byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mgd/terminals/screen.hpp"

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
    // The cases are written for 10 rows of 30; a screen of one row and a narrow one find the
    // counts' ends elsewhere.
    const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{10, 30}, {1, 8}, {4, 7}};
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

} // namespace
} // namespace mgd::terminals_testing
