#pragma once
// Every mode a terminal emulator keeps across a resize (origin, autowrap, insert, side margins,
// lines of double width and height, the alternate screens, scroll regions, saved cursors), put
// at the edges of a screen, then the screen made smaller (down to one cell) in every order
// against the alternate screens, then an erase and a write on every row. A screen of either
// kind is held to take every case: nothing crashes, every read is well formed, and at the end
// every row starts with the "x" written on it.

#include <string>
#include <vector>

namespace mg_testing {

struct ModeStep {
    std::string output;     // fed first
    int rows = 0, cols = 0; // then a resize, unless 0
};

struct ModeCase {
    std::string name;
    int rows = 0, cols = 0; // at the start
    int final_rows = 0, final_cols = 0;
    std::vector<ModeStep> steps;
};

namespace terminal_modes_detail {

inline std::string at(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

inline std::string every_row(int rows, const std::string& bytes) {
    std::string out;
    for (int r = 1; r <= rows; ++r) out += at(r, 1) + bytes;
    return out;
}

struct Mode {
    const char* name;
    std::string (*set)(int rows, int cols);
};

inline std::string region(int rows) { return "\x1b[2;" + std::to_string(rows - 1) + "r"; }
inline std::string right_half(int cols) { return "\x1b[" + std::to_string(cols / 2 + 1) + ";" + std::to_string(cols) + "s"; }

inline const std::vector<Mode>& modes() {
    static const std::vector<Mode> all = {
        {"origin mode in a scroll region", [](int r, int) { return region(r) + "\x1b[?6h\x1b[99;99H"; }},
        {"lines of double width outside the region, origin mode on",
         [](int r, int) { return every_row(r, "\x1b#6ab") + region(r) + "\x1b[?6h"; }},
        {"lines of double height outside the region, origin mode on",
         [](int r, int) { return every_row(r, "\x1b#3ab\n\x1b#4ab") + region(r) + "\x1b[?6h\x1b[99;99H"; }},
        {"lines of double width, the cursor on the last column",
         [](int r, int c) { return every_row(r, "\x1b#6abcdefghijkl") + at(1, c); }},
        {"no autowrap, the cursor on the last column", [](int r, int c) { return "\x1b[?7l" + at(r, c) + "xyz"; }},
        {"a wrap pending at the bottom right", [](int r, int c) { return at(r, c) + "x"; }},
        {"a wide character at the right edge", [](int r, int c) { return at(r, c - 1) + "\xe3\x81\x8b"; }},
        {"a glyph with wide marks at the right edge",
         [](int r, int c) { return at(r, c - 2) + "\xe3\x81\x8b\xe3\x82\x99\xe3\x80\xaf"; }},
        {"insert mode", [](int r, int c) { return "\x1b[4h" + at(r, c) + "ab"; }},
        {"side margins in the right half", [](int r, int c) { return "\x1b[?69h" + right_half(c) + at(r, c) + "ab"; }},
        {"side margins and a scroll region, origin mode on",
         [](int r, int c) { return "\x1b[?69h" + right_half(c) + region(r) + "\x1b[?6h\x1b[99;99Hab"; }},
        {"lines of double width, then side margins",
         [](int r, int c) { return every_row(r, "\x1b#6ab") + "\x1b[?69h" + right_half(c); }},
        {"side margins on and off again over lines of double width",
         [](int r, int c) { return "\x1b[?69h" + right_half(c) + "\x1b[?69l" + every_row(r, "\x1b#6ab"); }},
        {"a left margin past the last column, origin mode on",
         [](int, int c) { return "\x1b[?69h\x1b[" + std::to_string(c + 1) + "s\x1b[?6hab"; }},
        {"a scroll region at the bottom", [](int r, int) { return "\x1b[" + std::to_string(r - 1) + ";" + std::to_string(r) + "r" + at(r, 1); }},
        {"a saved cursor at the far corner", [](int r, int c) { return at(r, c) + "\x1b" "7\x1b[H"; }},
        {"a saved cursor in origin mode", [](int r, int) { return region(r) + "\x1b[?6h\x1b[99;99H\x1b" "7\x1b[?6l"; }},
        {"a saved cursor on a line of double width",
         [](int r, int c) { return at(r, c) + "\x1b#6\x1b[99C\x1b" "7\x1b[H"; }},
        {"the cursor saved by 1048", [](int r, int c) { return at(r, c) + "\x1b[?1048h\x1b[H"; }},
        {"a tab stop on the last column", [](int, int c) { return "\x1b[3g" + at(1, c) + "\x1bH\r\t"; }},
        {"the screen filled with E", [](int, int) { return std::string("\x1b#8"); }},
        {"mouse, paste and cursor key modes", [](int, int) { return std::string("\x1b[?1003h\x1b[?1006h\x1b[?2004h\x1b[?1h\x1b="); }},
        {"a soft reset in origin mode", [](int r, int) { return region(r) + "\x1b[?6h\x1b[!p\x1b#6"; }},
        {"every mode at once", [](int r, int c) {
             return every_row(r, "\x1b#6ab") + at(r, c) + "\x1b" "7" + "\x1b[?7l\x1b[4h" + region(r) + "\x1b[?6h\x1b[99;99Hxy" +
                    "\x1b[?1049h" + every_row(r, "\x1b#3ab") + region(r) + "\x1b[99;99H\x1b" "7";
         }},
    };
    return all;
}

// Where the screens switch, for a mode set at `set` and a resize at `resize`.
struct Order {
    std::string name;
    std::string before_set, after_set, after_resize;
    bool twice = false; // made smaller, a column wider, then smaller again
};

inline std::vector<Order> orders() {
    std::vector<Order> out = {{"on the main screen", "", "", ""}, {"on the main screen, resized twice", "", "", "", true}};
    for (const char* s : {"47", "1047", "1049"}) {
        const std::string on = std::string("\x1b[?") + s + "h", off = std::string("\x1b[?") + s + "l";
        out.push_back({std::string("on the alternate screen ") + s + ", resized there, then back", on, "", off});
        out.push_back({std::string("on the main screen, resized under the alternate screen ") + s + ", then back", "", on, off});
        out.push_back({std::string("on the main screen, then the alternate screen ") + s + " after the resize", "", "", on});
    }
    return out;
}

// Erases and writes on every row, in the modes as they are and with origin and insert mode off
// (in the order `plain_first` says, as the one first may change lines for the other), then erases
// the screen (which makes every line of single width), and last writes an "x" at the start of
// every row: in writes of a move or a row each, so that the screen is read after each.
inline std::vector<std::string> ending(int rows, int cols, bool plain_first) {
    std::vector<std::string> on_every_row;
    for (int r = 1; r <= rows; ++r) {
        on_every_row.push_back(at(r, 1)); // read with the cursor there
        on_every_row.push_back("\x1b[K\x1b[1K\x1b[2K\x1b[X\x1b[@\x1b[P\x1b[L\x1b[Mp\x1b[b" + at(r, cols) +
                               "\x1b[K\x1b[X\x1b[@\x1b[Py\x1b[b\xe3\x81\x8b\x1b[b\x1b#6\x1b[K\x1b[99X\x1b[99@\x1b#5z\x1b[b");
    }
    std::vector<std::string> out;
    for (const bool plain : {plain_first, !plain_first}) {
        if (plain) out.push_back("\x1b[?6l\x1b[4l");
        out.insert(out.end(), on_every_row.begin(), on_every_row.end());
    }
    out.push_back("\x1b" "8z\x1b[S\x1b[T\x1b[99;99Hq\x1b[b\r\n\x1b[J\x1b[1J\x1b[?6l");
    for (int r = 1; r <= rows; ++r) out.push_back(at(r, 1) + "\x1b[2Kx");
    return out;
}

} // namespace terminal_modes_detail

// The sizes a screen is made smaller to: every one up to 3 by 3, and a few larger (fewer
// columns with more rows among them).
struct ModeSize {
    int rows, cols;
};
inline const std::vector<ModeSize>& mode_sizes() {
    static const std::vector<ModeSize> sizes = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2},
                                                {3, 3}, {4, 5}, {2, 40}, {12, 1}, {30, 2}};
    return sizes;
}

inline std::vector<ModeCase> mode_cases() {
    using namespace terminal_modes_detail;
    std::vector<ModeCase> out;
    for (const ModeSize start : {ModeSize{8, 10}, ModeSize{24, 80}})
        for (const auto& mode : modes())
            for (const auto& order : orders())
                for (const auto& size : mode_sizes())
                    for (const bool plain_first : {true, false}) {
                    ModeCase c;
                    c.name = std::string(mode.name) + ", " + order.name + ", " + std::to_string(start.rows) + " by " +
                             std::to_string(start.cols) + " to " + std::to_string(size.rows) + " by " + std::to_string(size.cols) +
                             (plain_first ? ", plain writes first" : "");
                    c.rows = start.rows;
                    c.cols = start.cols;
                    c.final_rows = size.rows;
                    c.final_cols = size.cols;
                    c.steps.push_back({order.before_set + mode.set(start.rows, start.cols) + order.after_set, size.rows, size.cols});
                    if (order.twice) {
                        c.steps.push_back({"", size.rows, size.cols + 1});
                        c.steps.push_back({"", size.rows, size.cols});
                    }
                    c.steps.push_back({order.after_resize});
                    for (auto& part : ending(size.rows, size.cols, plain_first)) c.steps.push_back({std::move(part)});
                    out.push_back(std::move(c));
                    }
    return out;
}

} // namespace mg_testing
