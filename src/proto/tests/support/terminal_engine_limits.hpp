#pragma once
// Output that brings libvterm 0.1.4 to the edge of what it takes, through what a screen writes
// of its own around it: a pen that takes more SGR parameters than its parser keeps (every flag
// in RGB colours, or the RGB black a restore with nothing saved gives), then written back by the
// screen before a sequence, at a smaller size or both; a single shift that puts a character in a
// stretch of its own before marks that would make its glyph wider than the screen. Each case
// runs as the mode cases do (`terminal_modes.hpp`): a screen of either kind takes it, every read
// is well formed, and at the end every row starts with the "x" written on it.

#include <string>
#include <vector>

#include "proto/tests/support/terminal_modes.hpp"

namespace mg_testing {

inline std::vector<ModeCase> engine_limit_cases() {
    using terminal_modes_detail::ending;
    struct Output {
        const char* name;
        std::string bytes;
        int rows, cols; // at the start
    };
    const std::string six_flags = "\x1b[1;3;4;5;7;9m";
    const std::string rgb = "\x1b[38;2;10;20;30m\x1b[48;2;40;50;60m";
    const std::vector<Output> outputs = {
        {"six flags in RGB colours, then a move", six_flags + rgb + "PEN\x1b[Hx", 24, 80},
        {"every flag, a curly underline and a font in RGB colours", "\x1b[1;3;5;7;9;12m\x1b[4:3m" + rgb + "PEN\x1b[2;2H", 8, 10},
        {"six flags after a restore with nothing saved", "\x1b" "8" + six_flags + "PEN\x1b[Hx", 8, 10},
        {"six flags after a restore of 1048 with nothing saved", "\x1b[?1048l" + six_flags + "PEN\x1b[Hx", 8, 10},
        {"a single shift to ASCII, a mark of no width, a wide mark",
         "\x1b*B\x1bN\xef\xb8\x80\xe3\x80\xaa\xe3\x80\xaa", 4, 2},
        {"a single shift to DEC graphics, a Hangul final, a wide mark",
         "\x1b+0\x1bO\xe1\x86\xa8\xe3\x82\x99\xe3\x82\x99", 4, 2},
        {"a single shift cut by a sequence, a wide character, wide marks",
         "a\x1b*A\x1bN\x1b[C\xe3\x81\x8b\xe3\x82\x99\xe3\x80\xaf", 4, 3},
        {"a single shift in UTF-8, a mark of no width, wide marks", "x\x1bN\xef\xb8\x80\xe3\x80\xaa\xe3\x80\xaa", 4, 2},
    };
    struct Size {
        int rows, cols; // 0: no resize
    };
    std::vector<ModeCase> out;
    for (const auto& o : outputs)
        for (const Size size : {Size{0, 0}, Size{2, 2}, Size{1, 1}, Size{3, 40}}) {
            if (size.rows >= o.rows && size.cols >= o.cols) continue;
            ModeCase c;
            c.name = std::string(o.name) + ", " + std::to_string(o.rows) + " by " + std::to_string(o.cols) +
                     (size.rows ? " to " + std::to_string(size.rows) + " by " + std::to_string(size.cols) : "");
            c.rows = o.rows;
            c.cols = o.cols;
            c.final_rows = size.rows ? size.rows : o.rows;
            c.final_cols = size.rows ? size.cols : o.cols;
            // Twice, so that the screen writes its pen back after a sequence and after a resize.
            c.steps.push_back({o.bytes});
            c.steps.push_back({o.bytes, size.rows, size.cols});
            c.steps.push_back({o.bytes});
            for (auto& part : ending(c.final_rows, c.final_cols, true)) c.steps.push_back({std::move(part)});
            out.push_back(std::move(c));
        }
    return out;
}

} // namespace mg_testing
