// The terminal emulator over libvterm: what it holds after output, which bytes keys and clicks
// become, and that its answers to queries are told apart from input.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MGKit/Terminal/TerminalLinks.hpp"
#include "MGKit/Terminal/TerminalScreen.hpp"
#include "proto/tests/support/terminal_engine_limits.hpp"
#include "proto/tests/support/terminal_modes.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

struct Captured {
    std::vector<QByteArray> input, replies;
};

Captured& capture(TerminalScreen& s, Captured& c) {
    s.onInput = [&c](const QByteArray& b) { c.input.push_back(b); };
    s.onReply = [&c](const QByteArray& b) { c.replies.push_back(b); };
    return c;
}

TEST(TerminalScreen, OutputLinesColoursAndScrollback) {
    TerminalScreen s(3, 20);
    s.feed("one\r\ntwo\r\n\x1b[31mred\x1b[0m plain\r\nfour");
    EXPECT_EQ(s.rowText(0), "two");
    EXPECT_EQ(s.rowText(1), "red plain");
    EXPECT_EQ(s.rowText(2), "four");
    EXPECT_EQ(s.scrollbackSize(), 1);
    EXPECT_EQ(s.rowText(-1), "one");
    EXPECT_EQ(s.cursor(), (TerminalScreen::Pos{2, 4}));
    const auto red = s.cell(1, 0);
    EXPECT_EQ(red.text, "r");
    EXPECT_FALSE(red.defaultFg);
    EXPECT_EQ(red.fg, TerminalTheme::ansiColors[1]);
    EXPECT_TRUE(s.cell(1, 4).defaultFg);
    EXPECT_TRUE(s.cell(1, 4).defaultBg);
    // A selection across rows, each row's trailing blanks dropped, either direction.
    EXPECT_EQ(s.text({1, 4}, {2, 1}), "plain\nfo");
    EXPECT_EQ(s.text({2, 1}, {1, 4}), "plain\nfo");
    EXPECT_EQ(s.text(), "two\nred plain\nfour");
}

// libvterm takes UTF-8 forms of up to six bytes, and surrogates, as characters of their own: the
// view shows each as U+FFFD, on the main and the alternate screen, in its rows, cells and runs.
TEST(TerminalScreen, CharactersThatAreNoUnicodeScalarValuesShowAsReplacements) {
    const QString r(QChar(0xFFFD));
    const std::vector<std::pair<QByteArray, QString>> cases{
        {"A\xf4\x90\x80\x80" "B", "A" + r + "B"},
        {"A\xf5\x80\x80\x80" "B", "A" + r + "B"},
        {"A\xf8\x88\x80\x80\x80" "B", "A" + r + "B"},
        {"A\xfd\xbf\xbf\xbf\xbf\xbf" "B", "A" + r + "B"},
        {"A\xed\xa0\x80" "B", "A" + r + "B"},
        {"A\xf4\x8f\xbf\xbf" "B", "A" + QString::fromUcs4(U"\U0010FFFF") + "B"},
    };
    for (const auto& [output, expected] : cases)
        for (const QByteArray& screen : {QByteArray(), QByteArray("\x1b[?1049h")}) {
            TerminalScreen s(5, 40);
            s.feed(screen + output);
            EXPECT_EQ(s.rowText(0), expected) << output.toHex().constData();
            EXPECT_EQ(s.cell(0, 1).text, expected.mid(1, expected.size() - 2)) << output.toHex().constData();
            std::vector<TerminalRun> runs;
            s.runs(0, {}, runs);
            ASSERT_FALSE(runs.empty());
            EXPECT_TRUE(runs[0].text.startsWith(expected)) << output.toHex().constData();
        }
}

TEST(TerminalScreen, QueriesInASnapshotAreNotAnsweredButInOutputTheyAre) {
    TerminalScreen s(24, 80);
    Captured c;
    capture(s, c);
    s.feed("ab\x1b[6n", true);
    EXPECT_TRUE(c.replies.empty());
    s.feed("\x1b[6n");
    ASSERT_EQ(c.replies.size(), 1u);
    EXPECT_EQ(c.replies[0], QByteArray("\x1b[1;3R"));
    EXPECT_TRUE(c.input.empty());
    // Typing gives input, never replies.
    s.type("x");
    EXPECT_EQ(c.input, std::vector<QByteArray>{"x"});
    EXPECT_EQ(c.replies.size(), 1u);
}

TEST(TerminalScreen, OnlyTheQueriesEveryTerminalAnswersAreAnswered) {
    struct Case {
        const char* name;
        QByteArray output;
        QByteArray answer; // empty: nothing goes back
    };
    const std::vector<Case> cases{
        {"primary device attributes", "\x1b[c", "\x1b[?1;2c"},
        {"secondary device attributes", "\x1b[>c", "\x1b[>0;100;0c"},
        {"cursor position", "ab\x1b[6n", "\x1b[1;3R"},
        {"status", "\x1b[5n", "\x1b[0n"},
        {"settings (DECRQSS)", "\x1bP$qm\x1b\\", ""},
        {"settings of an unknown kind", "\x1bP$qzz\x1b\\", ""},
        {"a mode (DECRQM)", "\x1b[?25$p", ""},
        {"an ANSI mode (DECRQM)", "\x1b[4$p", ""},
        {"the cursor style", "\x1bP$q q\x1b\\", ""},
        {"attributes among settings", "\x1bP$qm\x1b\\\x1b[c\x1b[?1$p", "\x1b[?1;2c"},
    };
    for (const auto& k : cases) {
        TerminalScreen s(24, 80);
        Captured c;
        capture(s, c);
        s.feed(k.output);
        if (k.answer.isEmpty()) {
            EXPECT_TRUE(c.replies.empty()) << k.name << ": " << c.replies.front().toStdString();
        } else {
            ASSERT_EQ(c.replies.size(), 1u) << k.name;
            EXPECT_EQ(c.replies[0], k.answer) << k.name;
        }
        EXPECT_TRUE(c.input.empty()) << k.name;
    }
}

// The queries left unanswered are taken out whole wherever the output is cut between chunks,
// and the text and sequences around them still reach the screen.
TEST(TerminalScreen, AQueryCutBetweenChunksIsTakenOutWholeAndTheRestShows) {
    struct Case {
        const char* name;
        QByteArray output;
        QString row; // the first row afterwards
        QByteArray answer;
    };
    const std::vector<Case> cases{
        {"settings between text", "a\x1bP$qzz\x1b\\b", "ab", ""},
        {"a mode between text", "a\x1b[?25$pb\x1b[4$pc", "abc", ""},
        {"a string ended by a new sequence", "a\x1bP$qm\x1b[31mb", "ab", ""},
        {"a string ended by a bell", "a\x1bP$q q\ab", "ab", ""},
        {"a cancelled sequence", "a\x1b[?2\x18" "b", "ab", ""},
        {"colour and attributes kept", "\x1b[1;31mr\x1b[0m\x1b" "7x\x1b" "8y\x1b[c", "ry", "\x1b[?1;2c"},
        {"an escape twice", "a\x1b\x1b[cb", "ab", "\x1b[?1;2c"},
    };
    for (const auto& k : cases) {
        for (qsizetype cut = 0; cut <= k.output.size(); ++cut) {
            TerminalScreen s(4, 40);
            Captured c;
            capture(s, c);
            s.feed(k.output.left(cut));
            s.feed(k.output.mid(cut));
            QByteArray answers;
            for (const auto& r : c.replies) answers += r;
            EXPECT_EQ(s.rowText(0), k.row) << k.name << ", cut at " << cut;
            EXPECT_EQ(answers, k.answer) << k.name << ", cut at " << cut;
        }
    }
    // The colour set before the dropped query holds after it.
    TerminalScreen s(4, 40);
    s.feed("\x1b[31m\x1bP$qm\x1b\\r");
    EXPECT_EQ(s.cell(0, 0).fg, TerminalTheme::ansiColors[1]);
}

TEST(TerminalScreen, KeysBecomeTheirBytes) {
    using K = TerminalScreen::Key;
    struct Case {
        const char* name;
        std::function<void(TerminalScreen&)> act;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"enter", [](TerminalScreen& s) { s.press(K::enter); }, "\r"},
        {"newline typed", [](TerminalScreen& s) { s.type("a\n"); }, "a\r"},
        {"backspace", [](TerminalScreen& s) { s.press(K::backspace); }, "\x7f"},
        {"tab", [](TerminalScreen& s) { s.press(K::tab); }, "\t"},
        {"escape", [](TerminalScreen& s) { s.press(K::escape); }, "\x1b"},
        {"up", [](TerminalScreen& s) { s.press(K::up); }, "\x1b[A"},
        {"ctrl+c", [](TerminalScreen& s) { s.type("c", {false, false, true}); }, "\x03"},
        {"alt+x", [](TerminalScreen& s) { s.type("x", {false, true, false}); }, "\x1bx"},
        {"unicode", [](TerminalScreen& s) { s.type(QStringLiteral("é")); }, "\xc3\xa9"},
        {"f1", [](TerminalScreen& s) { s.pressFunction(1); }, "\x1bOP"},
    };
    for (const auto& c : cases) {
        TerminalScreen s(24, 80);
        Captured got;
        capture(s, got);
        c.act(s);
        ASSERT_EQ(got.input.size(), 1u) << c.name;
        EXPECT_EQ(got.input[0], c.bytes) << c.name;
        EXPECT_TRUE(got.replies.empty()) << c.name;
    }
}

TEST(TerminalScreen, PasteAndMouseFollowWhatTheProgramAskedFor) {
    TerminalScreen s(24, 80);
    Captured c;
    capture(s, c);
    s.paste("a\nb");
    s.mouseButton({0, 0}, 1, true);
    EXPECT_EQ(c.input, std::vector<QByteArray>{"a\rb"}); // no reports before the program asks
    s.feed("\x1b[?2004h\x1b[?1000h");
    EXPECT_TRUE(s.reportsMouse());
    c.input.clear();
    s.paste("x");
    s.mouseButton({2, 4}, 1, true);
    ASSERT_EQ(c.input.size(), 2u);
    EXPECT_EQ(c.input[0], QByteArray("\x1b[200~x\x1b[201~"));
    EXPECT_EQ(c.input[1], QByteArray("\x1b[M\x20\x25\x23")); // button 1 at column 5, row 3
    EXPECT_TRUE(c.replies.empty());
}

TEST(TerminalScreen, ResizeKeepsAtLeastOneCell) {
    TerminalScreen s(24, 80);
    s.resize(0, -3);
    EXPECT_EQ(s.rows(), 1);
    EXPECT_EQ(s.cols(), 1);
    s.resize(10, 40);
    s.feed("hello");
    EXPECT_EQ(s.rowText(0), "hello");
    EXPECT_EQ(s.cell(0, 99).text, "");
    EXPECT_EQ(s.cell(-99, 0).text, "");
}

TEST(TerminalLinks, OnlyHttpAddressesUnderTheClick) {
    const QString row = QStringLiteral("see https://example.com/a?b=1. or file:///etc/passwd and javascript:alert(1)");
    EXPECT_EQ(TerminalLinks::linkAt(row, 6), QStringLiteral("https://example.com/a?b=1"));
    EXPECT_EQ(TerminalLinks::linkAt(row, 30), std::nullopt); // the full stop after it
    EXPECT_EQ(TerminalLinks::linkAt(row, 0), std::nullopt);
    EXPECT_EQ(TerminalLinks::linkAt(row, int(row.indexOf("file")) + 2), std::nullopt);
    EXPECT_EQ(TerminalLinks::linkAt(row, int(row.indexOf("javascript")) + 2), std::nullopt);
    EXPECT_EQ(TerminalLinks::linkAt(QStringLiteral("(http://h.example/x)"), 3), QStringLiteral("http://h.example/x"));
    EXPECT_TRUE(TerminalLinks::isOpenable(QStringLiteral("HTTPS://example.com")));
    for (auto bad : {"mailto:a@b.c", "file:///x", "mossygecko://open", "http://", "javascript:x"})
        EXPECT_FALSE(TerminalLinks::isOpenable(QString::fromLatin1(bad))) << bad;
}

// OSC 8: the cells between the opening and the closing sequence carry the address, across a
// line's end and into the scrollback, and stop carrying it once other text covers them.
TEST(TerminalScreen, HyperlinksCoverTheirCellsWhileTheirTextIsThere) {
    TerminalScreen s(3, 20);
    s.feed("see \x1b]8;id=1;https://example.com/docs\x1b\\the docs\x1b]8;;\x1b\\ now");
    EXPECT_EQ(s.rowText(0), "see the docs now");
    EXPECT_EQ(s.hyperlinkAt({0, 3}), std::nullopt);
    EXPECT_EQ(s.hyperlinkAt({0, 4}), QString("https://example.com/docs"));
    EXPECT_EQ(s.hyperlinkAt({0, 11}), QString("https://example.com/docs"));
    EXPECT_EQ(s.hyperlinkAt({0, 12}), std::nullopt);
    EXPECT_EQ(s.hyperlinkColumns(0), (std::vector<std::pair<int, int>>{{4, 11}}));

    // The BEL form, wrapping onto the next row; a new link ends the one still open.
    s.feed("\r\n0123456789012345\x1b]8;;http://a.example/\x07wrapped\x1b]8;;http://b.example/\x07" "B\x1b]8;;\x07");
    EXPECT_EQ(s.hyperlinkAt({1, 16}), QString("http://a.example/"));
    EXPECT_EQ(s.hyperlinkAt({2, 2}), QString("http://a.example/"));
    EXPECT_EQ(s.hyperlinkAt({2, 3}), QString("http://b.example/"));
    EXPECT_EQ(s.hyperlinkColumns(2), (std::vector<std::pair<int, int>>{{0, 2}, {3, 3}}));

    // Scrolled into the scrollback, the link goes with its line.
    s.feed("\r\nnext");
    EXPECT_EQ(s.hyperlinkAt({-1, 4}), QString("https://example.com/docs"));
    EXPECT_EQ(s.hyperlinkAt({0, 16}), QString("http://a.example/"));

    // Text written over the cells: no longer the link.
    s.feed("\x1b[1;17Hxxxx");
    EXPECT_EQ(s.hyperlinkAt({0, 16}), std::nullopt);
    EXPECT_TRUE(s.hyperlinkColumns(0).empty());

    // An opening without text, a sequence without its separator: nothing.
    s.feed("\x1b]8;;http://c.example/\x1b\\\x1b]8;;\x1b\\\x1b]8;broken\x1b\\z");
    EXPECT_EQ(s.hyperlinkAt({2, 4}), std::nullopt);
}

// A program asking for the clipboard (OSC 52) gets no answer, and nothing reaches it.
TEST(TerminalScreen, TheClipboardIsNeitherReadNorWritten) {
    TerminalScreen s(3, 20);
    Captured c;
    capture(s, c);
    s.feed("\x1b]52;c;?\x07\x1b]52;c;aGVsbG8=\x07ok");
    EXPECT_TRUE(c.replies.empty());
    EXPECT_TRUE(c.input.empty());
    EXPECT_EQ(s.rowText(0), "ok");
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// Every visible and scrolled-off cell of a screen, row by row.
std::vector<TerminalCell> allCells(const TerminalScreen& s) {
    std::vector<TerminalCell> out;
    for (int r = -s.scrollbackSize(); r < s.rows(); ++r)
        for (int c = 0; c < s.cols(); ++c) out.push_back(s.cell(r, c));
    return out;
}

TEST(TerminalScreen, ScrolledOffLinesKeepTheirCellsPastAFullScrollback) {
    // Coloured, bold and wide characters, more lines than the scrollback holds.
    QByteArray out;
    std::vector<QByteArray> lineByLine;
    const int lines = int(TerminalScreen::scrollbackLimit) + 40;
    for (int i = 0; i < lines; ++i) {
        lineByLine.push_back("\x1b[3" + QByteArray::number(i % 8) + "m" + QByteArray::number(i) +
                             " \x1b[1mb\x1b[0m \xe5\xad\x97!\r\n");
        out += lineByLine.back();
    }
    TerminalScreen whole(4, 12), pieces(4, 12);
    whole.feed(out);
    for (const auto& line : lineByLine) pieces.feed(line);
    ASSERT_EQ(whole.scrollbackSize(), int(TerminalScreen::scrollbackLimit));
    EXPECT_EQ(allCells(whole), allCells(pieces));
    // The newest scrolled-off line, the oldest kept one, and their looks.
    EXPECT_EQ(whole.rowText(-1), QString::number(lines - 4) + " b \u5b57!");
    EXPECT_EQ(whole.rowText(-whole.scrollbackSize()), QString::number(40 - 3) + " b \u5b57!");
    const auto digit = whole.cell(-1, 0);
    EXPECT_FALSE(digit.defaultFg);
    EXPECT_EQ(digit.fg, TerminalTheme::ansiColors[std::size_t((lines - 4) % 8)]);
    const int bold = QString::number(lines - 4).size() + 1;
    EXPECT_TRUE(whole.cell(-1, bold).bold);
    EXPECT_EQ(whole.cell(-1, bold + 2).width, 2);
    EXPECT_EQ(whole.cell(-1, bold + 2).text, QString::fromUtf8("\xe5\xad\x97"));
    EXPECT_TRUE(whole.cell(-1, bold + 3).text.isEmpty());
}

TEST(TerminalScreen, DamageNamesTheRowsThatChanged) {
    TerminalScreen s(6, 20);
    (void)s.takeDamage();
    EXPECT_FALSE(s.takeDamage());
    // Text on row 2 (and the cursor leaving row 0 for it).
    s.feed("\x1b[3;1Hhello");
    auto d = s.takeDamage();
    ASSERT_TRUE(d);
    EXPECT_LE(d->first, 2);
    EXPECT_GE(d->second, 2);
    EXPECT_FALSE(s.takeDamage());
    // Only the cursor moves: its old and new rows.
    s.feed("\x1b[5;3H");
    d = s.takeDamage();
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, std::pair(2, 4));
    // A scroll moves every row.
    s.feed("\x1b[6;1H\r\n\r\n");
    d = s.takeDamage();
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, std::pair(0, 5));
    s.resize(3, 10);
    EXPECT_EQ(s.takeDamage(), std::optional(std::pair(0, 2)));
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

std::vector<QString> rowsOf(const TerminalScreen& s) {
    std::vector<QString> out;
    for (int r = 0; r < s.rows(); ++r) out.push_back(s.rowText(r));
    return out;
}

// Rows moved by scroll regions, inserted and deleted lines and characters, the alternate
// screen and a smaller window: what the grid shows and what reaches the scrollback.
TEST(TerminalScreen, RowsAndCellsMoveAsTheProgramAsked) {
    struct Case {
        const char* name;
        QByteArray output;
        std::vector<QString> rows;
        int scrollback;
    };
    const QByteArray four = "a\r\nb\r\nc\r\nd";
    const std::vector<Case> cases{
        {"a line feed at the bottom of a scroll region", four + "\x1b[2;3r\x1b[3;1H\n", {"a", "c", "", "d"}, 0},
        {"a reverse index at the top of a scroll region", four + "\x1b[2;3r\x1b[2;1H\x1bM", {"a", "", "b", "d"}, 0},
        {"lines inserted", four + "\x1b[2;1H\x1b[L", {"a", "", "b", "c"}, 0},
        {"lines deleted", four + "\x1b[2;1H\x1b[2M", {"a", "d", "", ""}, 0},
        {"characters inserted", "abcdef\x1b[1;3H\x1b[2@", {"ab  cdef", "", "", ""}, 0},
        {"characters deleted", "abcdef\x1b[1;3H\x1b[2P", {"abef", "", "", ""}, 0},
        {"the screen scrolled up", four + "\x1b[2S", {"c", "d", "", ""}, 2},
        {"the screen scrolled down", four + "\x1b[T", {"", "a", "b", "c"}, 0},
        {"a combining accent", "e\xcc\x81!", {QStringLiteral("e\u0301!"), "", "", ""}, 0},
        {"lines on the alternate screen", "main\x1b[?1049h1\r\n2\r\n3\r\n4\r\n5", {"2", "3", "4", "5"}, 0},
        {"back from the alternate screen", "main\x1b[?1049h1\r\n2\r\n3\r\n4\r\n5\x1b[?1049l", {"main", "", "", ""}, 0},
    };
    for (const auto& k : cases) {
        TerminalScreen s(4, 10);
        s.feed(k.output);
        EXPECT_EQ(rowsOf(s), k.rows) << k.name;
        EXPECT_EQ(s.scrollbackSize(), k.scrollback) << k.name;
    }
}

TEST(TerminalScreen, AFewerRowsWindowKeepsTheCursorsRow) {
    TerminalScreen full(4, 10);
    full.feed("a\r\nb\r\nc\r\nd");
    full.resize(2, 10);
    EXPECT_EQ(rowsOf(full), (std::vector<QString>{"c", "d"}));
    EXPECT_EQ(full.rowText(-1), "b");
    EXPECT_EQ(full.rowText(-2), "a");
    EXPECT_EQ(full.cursor(), (TerminalScreen::Pos{1, 1}));
    full.feed("e");
    EXPECT_EQ(full.rowText(1), "de");

    // Blank rows below the cursor go first.
    TerminalScreen top(4, 10);
    top.feed("a\r\nb");
    top.resize(2, 5);
    EXPECT_EQ(rowsOf(top), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(top.scrollbackSize(), 0);
    top.resize(4, 10);
    top.feed("\r\nlonger row");
    EXPECT_EQ(rowsOf(top), (std::vector<QString>{"a", "b", "longer row", ""}));
}

// libvterm keeps the scroll region and the saved cursor of the larger size; on a smaller screen
// the margins are the whole screen and a saved cursor comes to the nearest cell, while the
// cursor, the pen and the cursor's look stay as they were.
TEST(TerminalScreen, ASmallerScreenKeepsNoMarginOrSavedCursorPastItsEdges) {
    for (const bool fast : {true, false}) {
        const auto how = fast ? "fast paths" : "the engine alone";
        auto screen = [fast](int rows, int cols) {
            auto s = std::make_unique<TerminalScreen>(rows, cols);
            s->setFastPaths(fast);
            return s;
        };
        auto region = screen(10, 8);
        region->feed("\x1b[6r");
        region->resize(4, 40);
        region->feed("\n\n\n\nok");
        EXPECT_EQ(region->rowText(3), "ok") << how;
        EXPECT_EQ(region->cursor(), (TerminalScreen::Pos{3, 2})) << how;

        auto saved = screen(10, 8);
        saved->feed("\x1b[32m\x1b[10;8H\x1b" "7\x1b[?25l\x1b[2;3H\x1b[31m");
        saved->resize(4, 4);
        EXPECT_EQ(saved->cursor(), (TerminalScreen::Pos{1, 2})) << how;
        EXPECT_FALSE(saved->cursorVisible()) << how;
        saved->feed("r\x1b" "8g");
        EXPECT_EQ(saved->cell(1, 2).text, "r") << how;
        EXPECT_EQ(saved->cell(1, 2).fg, TerminalTheme::ansiColors[1]) << how;
        EXPECT_EQ(saved->cell(3, 3).text, "g") << how;
        EXPECT_EQ(saved->cell(3, 3).fg, TerminalTheme::ansiColors[2]) << how;
        EXPECT_TRUE(saved->cursorVisible()) << how;

        auto margins = screen(10, 40);
        margins->feed("\x1b[?69h\x1b[30;40s");
        margins->resize(10, 8);
        margins->feed("\x1b[5;5Habcdefgh\x1b[P\r\n");
        EXPECT_EQ(margins->rowText(4), "    abcd") << how;
        EXPECT_EQ(margins->rowText(5), "efgh") << how;

        // A line of double width has no column on a single one.
        auto narrow = screen(4, 10);
        narrow->feed("\x1b#6ab");
        narrow->resize(4, 1);
        narrow->feed("\x1b[K\x1b#6\x1b[Kx");
        EXPECT_EQ(narrow->cursor(), (TerminalScreen::Pos{0, 0})) << how;
        EXPECT_EQ(narrow->rowText(0), "x") << how;

        // A wide character held in an unfinished sequence while the screen became one column.
        auto held = screen(6, 10);
        held->feed("\x1b[\xbe\xe4\xa8\xa4");
        held->resize(6, 1);
        held->feed("rx");
        EXPECT_EQ(held->rowText(4), "x") << how;
        EXPECT_EQ(held->cursor().col, 0) << how;
    }
}

// Runs a case of `terminal_modes.hpp` with the fast paths on or off: the cursor stays on the
// screen and every row starts with its "x".
void runModeCase(const mg_testing::ModeCase& c, bool fast) {
    TerminalScreen s(c.rows, c.cols);
    s.setFastPaths(fast);
    const auto where = c.name + (fast ? "" : ", the engine alone");
    auto check = [&] {
        (void)s.text();
        const auto at = s.cursor();
        return at.row >= 0 && at.row < s.rows() && at.col >= 0 && at.col < s.cols();
    };
    for (const auto& step : c.steps) {
        s.feed(QByteArray(step.output.data(), qsizetype(step.output.size())));
        ASSERT_TRUE(check()) << where;
        if (step.rows == 0) continue;
        s.resize(step.rows, step.cols);
        ASSERT_TRUE(check()) << where;
    }
    ASSERT_EQ(s.rows(), c.final_rows) << where;
    for (int row = 0; row < c.final_rows; ++row)
        ASSERT_TRUE(s.rowText(row).startsWith('x')) << where << ":\n" << s.text().toStdString();
}

// Every mode libvterm keeps, at the edges of the screen, then the screen made smaller down to one
// cell in every order against the alternate screens: the cursor stays on the screen, erases and
// writes on every row land there (a line of double width that origin mode kept from being made
// single on one column put the cursor before the first column).
TEST(TerminalScreen, EveryModeSurvivesEveryResizeDownToOneCell) {
    for (const bool fast : {true, false})
        for (const auto& c : mg_testing::mode_cases()) {
            runModeCase(c, fast);
            if (HasFatalFailure()) return;
        }
}

// The pen the screen hands the engine before a sequence or a resize goes in SGRs libvterm keeps
// whole (it wrote a 17th parameter over its parser), and a single shift puts the next character
// in a stretch of its own, which marks after it could make wider than the screen.
TEST(TerminalScreen, WhatTheScreenWritesAroundTheEngineStaysInItsBounds) {
    for (const bool fast : {true, false})
        for (const auto& c : mg_testing::engine_limit_cases()) {
            runModeCase(c, fast);
            if (HasFatalFailure()) return;
        }
}

// Erased and scrolled-in cells take the pen's background, not its other attributes.
TEST(TerminalScreen, ErasedCellsKeepTheBackground) {
    TerminalScreen s(3, 10);
    s.feed("\x1b[1;44m\x1b[2J\x1b[3;1H\r\n");
    for (auto [row, col] : {std::pair(0, 0), std::pair(2, 9)}) {
        const auto c = s.cell(row, col);
        EXPECT_FALSE(c.defaultBg) << row;
        EXPECT_EQ(c.bg, TerminalTheme::ansiColors[4]) << row;
        EXPECT_FALSE(c.bold) << row;
        EXPECT_TRUE(c.text.isEmpty()) << row;
    }
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// Long runs of printable text are drawn without the engine; a byte at a time never makes a long
// run, so both ways of feeding must leave the same cells, cursor and modes.
TEST(TerminalScreen, TextFedWholeOrByteByByteDrawsTheSame) {
    const QByteArray row20 = "abcdefghijklmnopqrst";
    struct Case {
        const char* name;
        QByteArray output;
    };
    const std::vector<Case> cases{
        {"plain lines", "first line of text\r\nsecond line of text here\r\n$ "},
        {"a line exactly as wide as the screen", row20 + "next" + "\r\n" + row20 + "\r\nafter"},
        {"a line that wraps", row20 + "0123456789wrapped" + row20 + row20},
        {"a wide character at the edge", "abcdefghijklmnopqr\xe5\xad\x97" "0123456789"},
        {"colours and bold", "\x1b[31mred text here\x1b[1m bold text too\x1b[0m plain text again"},
        {"insert mode", "0123456789abcdef\x1b[1;3H\x1b[4hinserted text\x1b[4l and replaced"},
        {"line drawing characters", "\x1b(0qqqqqqqqqqqqqx\x1b(B back to ascii text"},
        {"shifted out and in", "\x1b)0\x0eqqqqqqqqqqqq\x0f ascii text again here"},
        {"a single shift", "\x1b*0\x1bNqqqqqqqqqqqqq more text"},
        {"a saved line drawing set", "\x1b(0\x1b" "7\x1b(Babcdefghijklm\x1b" "8nopqrstuvwxyz"},
        {"wide characters among the text", "ab\xe5\xad\x97" "cdefghijklmnop\xe5\xad\x97qrstuvwxyz"},
        {"a title and a string", "\x1b]0;a title text\x07\x1bPqsome data\x1b\\text after the strings"},
        {"a string with a bell inside", "\x1bPq\x07still data\x1b\\shown text afterwards"},
        {"an escape inside a sequence", "\x1b[3\x1b[2;5Htext at row two"},
        {"protected cells", "\x1b[1\"qprotected text here\x1b[0\"q\x1b[1;1H\x1b[?2Kplain"},
        {"a double-width line", "\x1b#6double width text line\r\nnext line of text"},
        {"side margins", "\x1b[?69h\x1b[5;15sabcdefghijklmnopqrstuvwxyz"},
        {"the alternate screen", "main screen text\x1b[?1049h\x1b[2;3Halternate text here\x1b[?1049lback again text"},
        {"tabs, backspaces and returns", "a\tbcdefghijklm\b\bXY\rstart of the line again"},
        {"no wrapping", "\x1b[?7l" + row20 + row20 + "\x1b[?7h"},
        {"the last row scrolls", "\x1b[4;1H" + row20 + "more text on a new row\r\nand one more row"},
        {"a full reset", "\x1b(0qqqqq\x1b" "cplain text after the reset"},
    };
    for (const auto& k : cases) {
        TerminalScreen whole(4, 20), bytes(4, 20);
        whole.feed(k.output);
        for (char b : k.output) bytes.feed(QByteArray(1, b));
        EXPECT_EQ(allCells(whole), allCells(bytes)) << k.name;
        EXPECT_EQ(whole.cursor(), bytes.cursor()) << k.name;
        EXPECT_EQ(whole.text(), bytes.text()) << k.name;
        // Fed in two pieces split anywhere, the same again.
        for (qsizetype cut = 1; cut < k.output.size(); cut += 3) {
            TerminalScreen split(4, 20);
            split.feed(k.output.left(cut));
            split.feed(k.output.mid(cut));
            EXPECT_EQ(allCells(split), allCells(whole)) << k.name << ", cut at " << cut;
        }
        // And what comes next lands in the same place.
        whole.feed("0123456789 after");
        bytes.feed("0123456789 after");
        EXPECT_EQ(allCells(whole), allCells(bytes)) << k.name << ", then more";
        EXPECT_EQ(whole.cursor(), bytes.cursor()) << k.name << ", then more";
    }
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

bool sameLook(const TerminalCell& a, const TerminalCell& b) {
    return a.fg == b.fg && a.bg == b.bg && a.defaultFg == b.defaultFg && a.defaultBg == b.defaultBg && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline && a.strike == b.strike && a.reverse == b.reverse;
}

// A row's text as its cells give it: a blank as a space, a wide character's right half as nothing.
QString cellText(const TerminalScreen& s, int row, int from, int to) {
    QString out;
    for (int c = from; c < to; ++c) {
        const auto cell = s.cell(row, c);
        if (!cell.text.isEmpty())
            out += cell.text;
        else if (c == from || s.cell(row, c - 1).width != 2)
            out += QLatin1Char(' ');
    }
    return out;
}

TEST(TerminalScreen, RunsOfARowAgreeWithItsCells) {
    const std::vector<std::pair<const char*, QByteArray>> streams = {
        {"colours and bold", "\x1b[31mred\x1b[0m plain \x1b[1;42mbold on green\x1b[0m\r\n\x1b[7mrev\x1b[0m"},
        {"wide characters", "a\xe5\xad\x97" "b\xe5\xad\x97\xe5\xad\x97\r\n\x1b[33m\xe5\xad\x97\x1b[0mz"},
        {"combining and astral", "e\xcc\x81 \xf0\x9f\x98\x80 x\r\n\x1b[4munder\x1b[24m \x1b[9mstruck\x1b[29m"},
        {"erased background", "\x1b[44m\x1b[2K\x1b[0mtext\x1b[2;5H\x1b[41m\x1b[K"},
        {"scrolled off", "1\r\n\x1b[35m2\r\n3\x1b[0m\r\n4\r\n5\r\n6\r\n7"},
    };
    const std::vector<int> breaks = {2, 3, 7};
    for (const auto& [name, stream] : streams) {
        TerminalScreen s(4, 16);
        s.feed(stream);
        std::vector<TerminalRun> runs;
        for (const bool broken : {false, true}) {
            for (int row = -s.scrollbackSize() - 1; row < s.rows(); ++row) {
                s.runs(row, broken ? std::span<const int>(breaks) : std::span<const int>(), runs);
                int col = 0;
                for (std::size_t i = 0; i < runs.size(); ++i) {
                    const auto& run = runs[i];
                    ASSERT_EQ(run.col, col) << name << " row " << row;
                    ASSERT_GT(run.cells, 0) << name << " row " << row;
                    for (int c = run.col; c < run.col + run.cells; ++c)
                        EXPECT_TRUE(sameLook(s.cell(row, c), run.look)) << name << " row " << row << " col " << c;
                    EXPECT_EQ(run.text, cellText(s, row, run.col, run.col + run.cells)) << name << " row " << row;
                    for (int b : broken ? breaks : std::vector<int>{})
                        EXPECT_FALSE(run.col < b && b < run.col + run.cells) << name << " row " << row << " break " << b;
                    // Without breaks, neighbours differ in look.
                    if (!broken && i > 0) {
                        EXPECT_FALSE(sameLook(runs[i - 1].look, run.look)) << name << " row " << row;
                    }
                    col += run.cells;
                }
                EXPECT_EQ(col, s.cols()) << name << " row " << row;
            }
        }
    }
}

TEST(TerminalScreen, ARowInTwoLooksIsTwoRuns) {
    TerminalScreen s(2, 12);
    s.feed("\x1b[31mred\x1b[0m plain");
    std::vector<TerminalRun> runs;
    s.runs(0, {}, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "red");
    EXPECT_EQ(runs[0].look.fg, TerminalTheme::ansiColors[1]);
    EXPECT_FALSE(runs[0].look.defaultFg);
    EXPECT_EQ(runs[1].col, 3);
    EXPECT_EQ(runs[1].text, " plain   ");
    EXPECT_TRUE(runs[1].look.defaultFg);
    // A blank row is one run of spaces, and so is a row past the scrollback.
    s.runs(1, {}, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, QString(12, QLatin1Char(' ')));
    s.runs(-5, {}, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].cells, 12);
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// Every cell of every row after a table of resizes, a prompt at the bottom as a shell leaves it:
// a cell of no colour of its own stands on the theme's background, whatever the resizes did.
TEST(TerminalScreen, EveryCellKeepsTheBackgroundThroughResizes) {
    struct Size {
        int rows, cols;
    };
    const std::vector<std::vector<Size>> tables = {
        {{20, 80}, {24, 80}},                       // shorter, then back
        {{30, 80}, {24, 80}},                       // taller, then back
        {{20, 80}, {30, 80}, {24, 80}, {18, 70}},   // shorter, taller, back, both
        {{1, 80}, {24, 80}},                        // down to one row
    };
    for (std::size_t t = 0; t < tables.size(); ++t) {
        TerminalScreen screen(24, 80);
        QByteArray out;
        for (int i = 0; i < 30; ++i) out += "line " + QByteArray::number(i) + "\r\n";
        screen.feed(out + "\x1b[32muser@host\x1b[0m:~$ ");
        for (const auto& size : tables[t]) {
            screen.resize(size.rows, size.cols);
            screen.feed("\x1b[0m");
            for (int r = 0; r < screen.rows(); ++r)
                for (int c = 0; c < screen.cols(); ++c) {
                    const auto cell = screen.cell(r, c);
                    ASSERT_TRUE(cell.defaultBg) << "table " << t << " at " << size.rows << "x" << size.cols << ": row " << r
                                                << " col " << c << " bg " << std::hex << cell.bg;
                }
        }
    }
}

}} // namespace MG_UNITY_ID
} // namespace mgkit
