// The app's mirror of a terminal's screen, from the updates its emulator process sends: every
// row, the scrollback, links and cursor read as the emulator's own screen reads them, and keys
// are encoded by the modes the emulator reports.
#include <gtest/gtest.h>

#include <vector>

#include "MGKit/Terminal/TerminalLink.hpp"
#include "MGKit/Terminal/TerminalMirror.hpp"
#include "MGKit/Terminal/TerminalScreen.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace link = terminal_link;

// What the emulator's process does at each update, here without the process.
void sendUpdate(TerminalScreen& screen, TerminalMirror& mirror, std::int64_t& pushedSent, bool fresh) {
    link::Update head;
    head.fresh = fresh;
    // The modes travel in every update, since the mirror encodes keys, pastes and clicks by the
    // last ones it was given.
    head.modes = screen.inputModes();
    // Lines scrolled off since the last update, by the running count. Of more than scrollbackLimit
    // new lines the oldest are gone from the screen already, so only as many as it can still hold
    // are asked for.
    const int pushed = int(std::min<std::int64_t>(screen.linesPushed() - pushedSent, TerminalScreen::scrollbackLimit));
    // The full count is stored, not the capped one: lines beyond the cap would otherwise count as
    // new again at the next update.
    pushedSent = screen.linesPushed();
    // Taking the damage also clears it, so it is taken once per update; the round trip through
    // bytes tests the encoding along with the mirror.
    auto update = link::decodeUpdate(link::encodeUpdate(head, screen, pushed, screen.takeDamage()));
    ASSERT_TRUE(update);
    mirror.apply(std::move(*update));
}

// Rows below zero are scrollback, -1 the newest. The sizes must match first, because the loop
// takes its range from the screen alone.
void expectSame(const TerminalScreen& screen, const TerminalMirror& mirror, const char* step) {
    ASSERT_EQ(mirror.scrollbackSize(), screen.scrollbackSize()) << step;
    EXPECT_EQ(mirror.cursor(), screen.cursor()) << step;
    EXPECT_EQ(mirror.cursorVisible(), screen.cursorVisible()) << step;
    EXPECT_EQ(mirror.altScreen(), screen.altScreen()) << step;
    EXPECT_EQ(mirror.title(), screen.title()) << step;
    std::vector<TerminalRun> a, b;
    // No run may cross column 3 or 7, so even a row in a single look is cut there, and both sides
    // must cut alike.
    const std::vector<int> breaks = {3, 7};
    for (int row = -screen.scrollbackSize(); row < screen.rows(); ++row) {
        EXPECT_EQ(mirror.rowText(row), screen.rowText(row)) << step << " row " << row;
        EXPECT_EQ(mirror.hyperlinkColumns(row), screen.hyperlinkColumns(row)) << step << " row " << row;
        screen.runs(row, breaks, a);
        mirror.runs(row, breaks, b);
        // Stops here on a mismatch, as the loop below indexes b by the size of a.
        ASSERT_EQ(a.size(), b.size()) << step << " row " << row;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].col, b[i].col) << step << " row " << row;
            EXPECT_EQ(a[i].cells, b[i].cells) << step << " row " << row;
            EXPECT_EQ(a[i].text, b[i].text) << step << " row " << row;
            EXPECT_EQ(a[i].look, b[i].look) << step << " row " << row;
        }
        for (int col = 0; col < screen.cols(); ++col) {
            ASSERT_EQ(mirror.cell(row, col), screen.cell(row, col)) << step << " row " << row << " col " << col;
            EXPECT_EQ(mirror.hyperlinkAt({row, col}), screen.hyperlinkAt({row, col})) << step;
        }
    }
    // The range starts two rows into the scrollback, so it also covers the early steps, when
    // nothing has scrolled off yet.
    EXPECT_EQ(mirror.text({-2, 3}, {4, 6}), screen.text({-2, 3}, {4, 6})) << step;
}

TEST(TerminalMirror, ReadsAsTheEmulatorsScreenAfterEveryUpdate) {
    struct Step {
        const char* name;
        QByteArray output;
    };
    QByteArray lines;
    // Forty lines on eight rows in one update: with the cursor on row 3 after the link step, four
    // fill the screen and 36 rows scroll off.
    for (int i = 0; i < 40; ++i) lines += "\x1b[3" + QByteArray::number(i % 8) + ";1mline " + QByteArray::number(i) + "\x1b[0m\r\n";
    const std::vector<Step> steps = {
        {"text", "hello \x1b[41;4mred\x1b[0m world"},
        {"wide and combining", "\r\n\xe5\xad\x97x e\xcc\x81 \xf0\x9f\x98\x80!"},
        {"rgb pen", "\r\n\x1b[38;2;10;20;30;48;2;40;50;60;3;9;7mpen\x1b[0m"},
        {"a link", "\r\n\x1b]8;;https://example.com/a\x1b\\linked\x1b]8;;\x1b\\ after"},
        {"scrolling", lines},
        {"title and a hidden cursor", "\x1b]2;the title\x07\x1b[?25l\x1b[5;7H"},
        {"alternate screen", "\x1b[?1049h\x1b[2;2Halt"},
        {"back", "\x1b[?1049l\x1b[?25h"},
    };
    TerminalScreen screen(8, 20);
    TerminalMirror mirror(8, 20);
    std::int64_t pushedSent = 0;
    // Only the first update is fresh; the later ones build on what the mirror already holds.
    sendUpdate(screen, mirror, pushedSent, true);
    for (const auto& step : steps) {
        screen.feed(step.output);
        sendUpdate(screen, mirror, pushedSent, false);
        expectSame(screen, mirror, step.name);
    }
    // Smaller, as the app resizes the mirror and the emulator follows.
    screen.resize(5, 12);
    // Both have the new size before the update is built, and a resize damages every row, so the
    // whole smaller screen is sent.
    mirror.resize(5, 12);
    sendUpdate(screen, mirror, pushedSent, false);
    expectSame(screen, mirror, "smaller");
}

// Keys, pastes and clicks come out as the emulator's own would, by the modes it reports.
TEST(TerminalMirror, EncodesInputByTheReportedModes) {
    TerminalScreen screen(10, 40);
    TerminalMirror mirror(10, 40);
    std::int64_t pushedSent = 0;
    QByteArray fromScreen, fromMirror;
    screen.onInput = [&](const QByteArray& b) { fromScreen += b; };
    mirror.onInput = [&](const QByteArray& b) { fromMirror += b; };
    const std::vector<QByteArray> modes = {
        "", "\x1b[?1h", "\x1b[?2004h", "\x1b[?1000h\x1b[?1006h", "\x1b[?1002h", "\x1b[?1003h\x1b[?1015h",
        "\x1b[?1000h\x1b[?1005h", "\x1b[?1l\x1b[?2004l\x1b[?1000l",
    };
    // One screen runs through all the entries, so modes add up until an entry resets them.
    for (const auto& set : modes) {
        screen.feed(set);
        // The mirror learns of the new modes only here; input before this would be encoded by the
        // previous entry's.
        sendUpdate(screen, mirror, pushedSent, false);
        fromScreen.clear();
        fromMirror.clear();
        auto run = [&](auto& s) {
            s.press(TerminalScreen::Key::up);
            s.press(TerminalScreen::Key::home, {true, false, false});
            s.type("a\n");
            s.paste("two\nlines");
            // Column 70 lies past the 40 columns, so clicks outside the grid must be encoded alike
            // too.
            s.mouseButton({3, 70}, 1, true);
            s.mouseMove({4, 5});
            s.mouseButton({4, 5}, 1, false);
            s.mouseButton({2, 2}, 4, true);
        };
        run(screen);
        run(mirror);
        // The callbacks append, so this compares the bytes and their order, not how they were
        // split into calls.
        EXPECT_EQ(fromMirror, fromScreen) << set.toStdString();
        EXPECT_EQ(mirror.reportsMouse(), screen.reportsMouse()) << set.toStdString();
    }
}

} // namespace MG_UNITY_ID
} // namespace
} // namespace mgkit::testing
