// The screen's own reading of text runs and SGRs against libvterm reading every byte: fed whole,
// cut anywhere in two and in small pieces, a stream leaves the same cells, looks, cursor,
// scrollback, damage and hyperlinks as the engine fed the same pieces, and the engine's pen
// stays its own (a restored cursor, an erase and what comes after show it).
#include <gtest/gtest.h>

#include <random>

#include "MGKit/Terminal/TerminalScreen.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

constexpr int rows = 5;
constexpr int cols = 20;

struct Seen {
    std::vector<TerminalCell> cells;
    std::vector<std::optional<QString>> links;
    TerminalScreen::Pos cursor;
    bool cursorVisible = true;
    int scrollback = 0;
    std::optional<std::pair<int, int>> damage;
    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(TerminalScreen& s) {
    Seen out;
    for (int r = -s.scrollbackSize(); r < s.rows(); ++r)
        for (int c = 0; c < s.cols(); ++c) {
            out.cells.push_back(s.cell(r, c));
            out.links.push_back(s.hyperlinkAt({r, c}));
        }
    out.cursor = s.cursor();
    out.cursorVisible = s.cursorVisible();
    out.scrollback = s.scrollbackSize();
    out.damage = s.takeDamage();
    return out;
}

// Where two screens differ: the first cell, or else the field.
std::string firstDifference(const Seen& a, const Seen& b) {
    for (std::size_t i = 0; i < std::min(a.cells.size(), b.cells.size()); ++i) {
        const auto &x = a.cells[i], &y = b.cells[i];
        if (!(x == y))
            return "cell " + std::to_string(i) + ": '" + x.text.toStdString() + "' fg " + std::to_string(x.fg) + " bg " +
                   std::to_string(x.bg) + " bold " + std::to_string(x.bold) + " vs '" + y.text.toStdString() + "' fg " +
                   std::to_string(y.fg) + " bg " + std::to_string(y.bg) + " bold " + std::to_string(y.bold);
    }
    if (a.cells.size() != b.cells.size()) return "cell count";
    if (a.links != b.links) return "hyperlinks";
    if (a.cursor != b.cursor)
        return "cursor " + std::to_string(a.cursor.row) + "," + std::to_string(a.cursor.col) + " vs " +
               std::to_string(b.cursor.row) + "," + std::to_string(b.cursor.col);
    if (a.scrollback != b.scrollback) return "scrollback";
    if (a.damage != b.damage) return "damage";
    return "cursor visibility";
}

// What the pen and the engine's state left by a stream show afterwards: an erase in the pen, a
// combining mark on the last character, a cursor restored with its pen, and more text.
const QByteArray probe = "\x1b[K\xcc\x81" "after\x1b" "8restored text\r\n\x1b[1mtail\x1b[0m!";

TEST(TerminalFastPaths, AgreeWithTheEngineReadingEveryByte) {
    const QByteArray row = "abcdefghijklmnopqrst"; // as wide as the screen
    struct Case {
        const char* name;
        QByteArray output;
    };
    const std::vector<Case> cases{
        {"colours between runs", "\x1b[31mred text\x1b[32m green text\x1b[0m plain text\r\n\x1b[1;34mbold blue\x1b[22m not bold"},
        {"bright and background colours", "\x1b[91;102mbright on green\x1b[39m default fg\x1b[49m default bg\x1b[97;107mwhite"},
        {"256 and rgb colours", "\x1b[38;5;196mindexed\x1b[48;5;21m on blue\x1b[38;2;10;200;30m rgb\x1b[48;2;0;0;0m on black"},
        {"every attribute on and off", "\x1b[1;3;4;5;7;9mall of them\x1b[22;23;24;25;27;29m none\x1b[21mdouble\x1b[24m off"},
        {"empty and missing parameters", "\x1b[31mred\x1b[m reset\x1b[;1mbold\x1b[1;mreset too\x1b[;;32mgreen"},
        {"colours the engine reads", "\x1b[38;5mshort\x1b[38;2;1;2mshort rgb\x1b[38:5:1mcolons\x1b[4:3mcurly\x1b[0m"},
        {"codes the engine reads", "\x1b[2mfaint\x1b[8mhidden\x1b[11mfont\x1b[53mover\x1b[999mbig\x1b[0m plain"},
        {"too many parameters", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mmany\x1b[0m after"},
        {"private and intermediate sequences", "\x1b[>4;1mkeys\x1b[?1mask\x1b[1 mspace\x1b[31mred"},
        {"an sgr with a control inside", "\x1b[3\n1mred?\x1b[4\x18" "1mcancelled\x1b[3\x1b[32mgreen"},
        {"a saved cursor keeps its pen", "\x1b[33myellow\x1b" "7\x1b[0;44mblue bg\x1b" "8after restore\x1b[s\x1b[35m\x1b[u"},
        {"the alternate screen keeps the pen", "\x1b[36mcyan\x1b[?1049h\x1b[0mplain\x1b[?1049lback in cyan"},
        {"erases and scrolls in the pen", "\x1b[41m\x1b[Kred line\x1b[0m\x1b[5;1H\x1b[44m\r\n\r\nblue\x1b[2J"},
        {"wide characters", "ab\xe5\xad\x97" "cdefghij\x1b[31m\xe5\xad\x97klmnop\xe5\xad\x97qrst\xe5\xad\x97"},
        {"combining marks after runs", "abcdefgh\xcc\x81 ijklmn\x1b[31m\xcc\x81 op\x1b[0m\xcc\x81q\xcc\x81\xcc\x82"},
        {"wrap at the last column", row + "\x1b[31m" + row + "wrapped\x1b[0m" + row.left(19) + "\x1b[32mX" + "Y"},
        {"a run ending at the last column", row.left(19) + "\x1b[31mZ\x1b[0m\r\n" + row.left(18) + "\x1b[1m" + "ab"},
        {"no wrapping", "\x1b[?7l" + row + row + "\x1b[31m" + row + "\x1b[?7h"},
        {"scroll regions", "1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[4;1H\x1b[33mregion line\r\nnext line\r\n\x1b[0mlast\x1b[r"},
        {"tabs", "a\tbcdefgh\t\x1b[31mij\tklmnop\x1b[3g\tq\x1bHr"},
        // Each broken character is followed by text: one cut short by a control reads differently
        // in libvterm by where its writes end, fast paths or not.
        {"invalid bytes", "abc\xff\xfe" "defgh\x80\x80ijk\xe5" "lmnop\xc3qr\x1b[31m\xed\xa0\x80stuvw\x9b" "31mxyz\xf0\x9f"},
        {"c1 and strings", "text\x1b]0;title\x07\x1b[31mred\x1b]8;;https://a.example/\x1b\\linked text\x1b]8;;\x1b\\ done"},
        {"hyperlinks over coloured text", "\x1b]8;;https://x.example/\x07\x1b[31mred link text\x1b[0m plain link\x1b]8;;\x07 off"},
        {"insert mode and charsets", "0123456789\x1b[1;3H\x1b[4h\x1b[31minserted\x1b[4l\x1b(0qqqq\x1b[32mqqqq\x1b(B ascii"},
        {"cursor moves between colours", "\x1b[5;10H\x1b[K\x1b[42mmoved\x1b[0m\x1b[3;1Hline 12 \x1b[1mbold\x1b[0m aaaaaaaa"},
        {"a full reset", "\x1b[1;31mred\x1b" "cplain after reset\x1b[32mgreen"},
        {"characters of three bytes after a run", [] {
             QByteArray s = "ab";
             for (int i = 0; i < 50; ++i) s += "\xe2\x82\xac";
             return s + "\x1b[1mc\r\nd";
         }()},
        {"broken characters before controls and text", "ab\xcc\r\nc\xe2\x82\x1b[1md\xf0\x9f\x98" "e"},
        {"origin mode and a restored cursor", "\x1b[2;4r\x1b[?6h\x1b" "8\x1b[1;32;44mtext put back\x1b[?6l\x1b" "8more text"},
    };
    for (const auto& k : cases) {
        // The engine is fed the same pieces: where a chunk ends changes what it reads (a
        // character cut by an escape, say).
        auto check = [&](const std::vector<QByteArray>& pieces, const std::string& how) {
            TerminalScreen fast(rows, cols), engine(rows, cols);
            engine.setFastPaths(false);
            for (const auto& p : pieces) {
                fast.feed(p);
                engine.feed(p);
            }
            const Seen got = seen(fast), expected = seen(engine);
            EXPECT_TRUE(got == expected) << k.name << ", " << how << ": " << firstDifference(got, expected);
            fast.feed(probe);
            engine.feed(probe);
            const Seen after = seen(fast), expectedAfter = seen(engine);
            EXPECT_TRUE(after == expectedAfter) << k.name << ", " << how << ", then more: " << firstDifference(after, expectedAfter);
        };
        check({k.output}, "whole");
        for (qsizetype cut = 1; cut < k.output.size(); ++cut)
            check({k.output.left(cut), k.output.mid(cut)}, "cut at " + std::to_string(cut));
        for (const qsizetype size : {2, 3, 5, 7}) {
            std::vector<QByteArray> pieces;
            for (qsizetype at = 0; at < k.output.size(); at += size) pieces.push_back(k.output.mid(at, size));
            check(pieces, "in pieces of " + std::to_string(size));
        }
    }
}

// Streams made at random of the pieces build output and full-screen programs are made of, cut at
// random, the same on both ways.
TEST(TerminalFastPaths, StreamsOfMixedPiecesAgreeWithTheEngine) {
    const std::vector<QByteArray> pieces{
        "abc", "hello world ", "x", "0123456789abcdefghij", "\r", "\n", "\r\n", "\t", "\b",
        "\x1b[31m", "\x1b[1;32;44m", "\x1b[0m", "\x1b[m", "\x1b[38;5;200m", "\x1b[48;2;1;2;3m", "\x1b[38;5m",
        "\x1b[4:3m", "\x1b[2m", "\x1b[7m", "\x1b[27m", "\x1b[22m", "\x1b[97;100m", "\x1b[39;49m",
        "\x1b[3;5H", "\x1b[K", "\x1b[1K", "\x1b[2J", "\x1b[A", "\x1b[10C", "\x1b" "7", "\x1b" "8", "\x1b[s", "\x1b[u",
        "\x1b[2;4r", "\x1b[r", "\x1b[4h", "\x1b[4l", "\x1b(0", "\x1b(B", "\x0e", "\x0f", "\x1b[?7l", "\x1b[?7h",
        "\xe5\xad\x97", "\xcc\x81", "e\xcc\x81", "\xf0\x9f\x98\x80", "\xff", "\x80x",
        "\x1b]8;;http://a.example/\x07", "\x1b]8;;\x07", "\x1b[?1049h", "\x1b[?1049l", "\x1b[L", "\x1b[M",
        "\x1b[@", "\x1b[P", "\x1b[S", "\x1b[T", "\x1b" "M", "\x1b" "D", "\x1b" "c", "\x1b[1\"q", "\x1b[0\"q",
        "\x1b#6", "\x1b[?69h", "\x1b[3g", "\x1b" "H", "\x1b[20h", "\x1b[20l", "\x1b[?6h", "\x1b[?6l", "\x1b[!p",
    };
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray stream;
        for (int k = 5 + int(random() % 60); k > 0; --k) stream += pieces[random() % pieces.size()];
        const int height = 3 + int(random() % 5), width = 5 + int(random() % 30);
        TerminalScreen fast(height, width), engine(height, width);
        engine.setFastPaths(false);
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype size = 1 + qsizetype(random() % 40);
            fast.feed(stream.mid(at, size));
            engine.feed(stream.mid(at, size));
            at += size;
        }
        const Seen got = seen(fast), expected = seen(engine);
        EXPECT_TRUE(got == expected) << "round " << round << ": " << firstDifference(got, expected) << " in "
                                     << stream.toPercentEncoding().toStdString();
    }
}

} } // namespace
} // namespace mgkit
