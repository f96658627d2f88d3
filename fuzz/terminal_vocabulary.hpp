#pragma once
// What a program can say to a terminal, as libvterm reads it, chosen by the bytes of a fuzz
// input: every C0 and C1 control (C1 as a byte, as a character and as ESC Fe), every escape
// (with and without intermediates: line sizes, DECALN, character sets, DECSC/DECRC, RIS, the
// keypad modes, shifts), control sequences of every final byte with every leader and
// intermediate and parameters of the values that matter (none, 0, 1, the screen's edges and
// one past, huge, more than libvterm keeps), the ones libvterm acts on weighted up (cursor
// moves, erases, ICH/DCH/IL/DL/ECH/SU/SD, REP, margins, SGR, cursor shapes, reports), every
// mode it sets and resets (IRM, LNM, DECCKM, DECOM, DECAWM, DECLRMM, DECCOLM, DECSCNM, the
// alternate screens 47/1047/1049, 1048, mouse and paste modes), pens of many attributes in
// every colour form, single and locking shifts to designated sets, OSC and DCS strings ended
// every way or not at all, text of every width (ASCII, wide, emoji with modifiers and
// joiners, combining marks, the marks libvterm counts wide, jamo, any code point) and broken
// UTF-8, and, between them, reads, writes cut at any byte, switches of screen and resizes to
// every size down to 1 by 1. The result is a list of steps, each output fed and then a resize,
// a switch or only a read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "proto/tests/support/every_character.hpp"

namespace mg_fuzz {

struct Step {
    std::string output; // fed before the resize or the switch
    int rows = 0, cols = 0; // 0 at the end or for a switch
    bool other_screen = false;
};

// Ends the last step with a switch of screen, or else a read at the size it has, and starts the
// next.
inline void end_step(std::vector<Step>& steps, bool other_screen, int rows, int cols) {
    if (other_screen) {
        steps.back().other_screen = true;
    } else {
        steps.back().rows = rows;
        steps.back().cols = cols;
    }
    steps.emplace_back();
}

// Reads choices from the input (0 past its end).
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool done() const { return p_ >= end_; }
    std::uint8_t next() { return p_ < end_ ? *p_++ : 0; }
    // Into [0, n).
    std::uint32_t below(std::uint32_t n) {
        if (n <= 256) return next() % n;
        const std::uint32_t high = next();
        const std::uint32_t middle = next();
        return (high << 16 | middle << 8 | next()) % n;
    }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) { return items[below(N)]; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

class Vocabulary {
public:
    Vocabulary(Choices choices, int rows, int cols) : in_(choices), rows_(rows), cols_(cols) {}

    std::vector<Step> steps() {
        steps_.assign(1, Step{});
        while (!in_.done()) say();
        return std::move(steps_);
    }

private:
    struct Block {
        std::uint32_t first, last;
    };

    std::string number() {
        // The values whose handling differs: none, the smallest, the edges and one past them,
        // the largest a parameter holds and past it.
        switch (in_.below(16)) {
        case 0: return "";
        case 1: return "0";
        case 2: return "1";
        case 3: return "2";
        case 4: return std::to_string(rows_);
        case 5: return std::to_string(rows_ + 1);
        case 6: return std::to_string(cols_);
        case 7: return std::to_string(cols_ + 1);
        case 8: return std::to_string(std::max(rows_ - 1, 0));
        case 9: return std::to_string(std::max(cols_ - 1, 0));
        case 10: return "255";
        case 11: return "65535";
        case 12: return "2147483647";
        case 13: return "99999999999999999999";
        default: return std::to_string(in_.next() % 40);
        }
    }

    // Each choice in a statement of its own: the order operands are read in is the compiler's.
    std::string two_numbers() {
        std::string out = number();
        out += ';';
        return out + number();
    }

    std::string parameters(int most) {
        std::string out;
        const int n = static_cast<int>(in_.below(static_cast<std::uint32_t>(most) + 1));
        for (int i = 0; i < n; ++i) {
            if (i) out += in_.next() % 8 == 0 ? ':' : ';';
            out += number();
        }
        return out;
    }

    void csi(const std::string& body) { out() += "\x1b[" + body; }

    void character(std::uint32_t c) { mg_testing::append_utf8(out(), c); }

    std::uint32_t from(const Block* blocks, std::size_t n) {
        const Block& b = blocks[in_.below(static_cast<std::uint32_t>(n))];
        return b.first + in_.below(b.last - b.first + 1);
    }

    // A character of a class of widths.
    void text_character() {
        static constexpr Block wide[] = {{0x1100, 0x115f}, {0x2e80, 0x2fd5}, {0x3000, 0x30ff}, {0x3400, 0x4dbf},
                                         {0x4e00, 0x9fff}, {0xac00, 0xd7a3}, {0xf900, 0xfaff}, {0xfe30, 0xfe6f},
                                         {0xff00, 0xff60}, {0x20000, 0x2fffd}};
        static constexpr Block marks[] = {{0x300, 0x36f},   {0x483, 0x489},   {0x591, 0x5bd},     {0x64b, 0x65f},
                                          {0x900, 0x903},   {0x1ab0, 0x1aff}, {0x1dc0, 0x1dff},   {0x200b, 0x200f},
                                          {0x20d0, 0x20f0}, {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f},   {0x1d165, 0x1d169},
                                          {0xe0100, 0xe01ef}, {0x302a, 0x302f}, {0x3099, 0x309a}};
        static constexpr Block emoji[] = {{0x1f300, 0x1f5ff}, {0x1f600, 0x1f64f}, {0x1f680, 0x1f6ff}, {0x1f900, 0x1f9ff},
                                          {0x2600, 0x27bf},   {0x1f1e6, 0x1f1ff}};
        static constexpr Block jamo[] = {{0x1100, 0x115f}, {0x1160, 0x11a7}, {0x11a8, 0x11ff}, {0xa960, 0xa97f}, {0xd7b0, 0xd7ff}};
        switch (in_.below(10)) {
        case 0: character(from(wide, std::size(wide))); break;
        case 1:
        case 2: character(from(marks, std::size(marks))); break;
        case 3: character(0x302a + in_.below(6)); break; // the marks libvterm counts two columns wide
        case 4: character(in_.next() % 2 ? 0x3099 : 0x309a); break;
        case 5: character(from(emoji, std::size(emoji))); break;
        case 6: character(in_.pick<std::uint32_t>({0x1f3fb, 0x1f3fc, 0x1f3ff, 0x200d, 0xfe0f, 0xfe0e, 0x20e3})); break;
        case 7: character(from(jamo, std::size(jamo))); break;
        case 8: character(in_.below(0x110000)); break;
        default: character(0xa0 + in_.below(0x2000)); break; // Latin, Greek, Cyrillic, ... of one column
        }
    }

    // UTF-8 that is not: cut short, too long, surrogates, past Unicode, bytes no form starts with.
    void broken_utf8() {
        static const char* const forms[] = {"\x80", "\xbf", "\xc0\x80", "\xc1\xbf", "\xc3", "\xe3\x81", "\xf0\x9f\x91",
                                            "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xf7\xbf\xbf\xbf",
                                            "\xf8\x88\x80\x80\x80", "\xfd\xbf\xbf\xbf\xbf\xbf", "\xfe", "\xff",
                                            "\xe0\x80\x80", "\xc2\x80", "\xc2\x9b", "\xc2\x9d", "\xc2\x90"};
        out() += in_.pick(forms);
    }

    void control() {
        switch (in_.below(4)) {
        case 0: out() += static_cast<char>(in_.next() % 0x20); break;
        case 1: out() += in_.next() % 2 ? '\x7f' : static_cast<char>(0x80 + in_.below(0x20)); break; // DEL, a C1 byte
        case 2: character(0x80 + in_.below(0x20)); break; // a C1 control as a character
        default: out() += std::string("\x1b") + static_cast<char>(0x40 + in_.below(0x20)); break; // ESC Fe
        }
    }

    void escape() {
        static const char* const known[] = {"#3", "#4", "#5", "#6", "#8", "7", "8", "c", "=", ">", "n", "o", "|", "}", "~",
                                            "(0", "(B", "(A", ")0", "*0", "+0", " F", " G", "D", "E", "H", "M", "N", "O",
                                            "Z", "\\", "%G", "%@", "<"};
        static const char intermediates[] = " !\"#$%&'()*+,-./";
        if (in_.next() % 3) {
            out() += std::string("\x1b") + in_.pick(known);
            return;
        }
        out() += '\x1b';
        for (int n = static_cast<int>(in_.below(3)); n > 0; --n) out() += in_.pick(intermediates);
        out() += static_cast<char>(0x30 + in_.below(0x4f));
    }

    void any_sequence() {
        static const char* const leaders[] = {"", "", "", "?", ">", "<", "=", "?>"};
        static const char* const intermediates[] = {"", "", "", " ", "\"", "$", "'", "!", "*", "$!"};
        std::string body = in_.pick(leaders);
        body += parameters(in_.next() % 8 == 0 ? 18 : 4);
        body += in_.pick(intermediates);
        body += static_cast<char>(0x40 + in_.below(0x3f));
        csi(body);
    }

    // The sequences libvterm acts on, each with parameters that matter.
    void known_sequence() {
        static const char finals[] = "@ABCDEFGHIJKLMPSTXZ`abcdefghjklmnpqrstuvx";
        static const char* const special[] = {"?J", "?K", "!p", " q", "\"q", "'}", "'~", ">c", "?n", "?$p", "$p", "?u",
                                              "=c", ">q", "?6n", "6n", "5n", "c", "0c", "3g", "0g", "?W", "5W", "s", "u"};
        if (in_.next() % 4 == 0) {
            const std::string s = in_.pick(special);
            csi(s.size() > 1 && (s[0] == '?' || s[0] == '>' || s[0] == '=') ? s.substr(0, 1) + number() + s.substr(1) : number() + s);
            return;
        }
        const std::string params = parameters(3);
        csi(params + in_.pick(finals));
    }

    void mode() {
        static const int dec[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 25, 40, 45, 47, 66, 67, 69, 80, 95, 1000, 1001, 1002,
                                  1003, 1004, 1005, 1006, 1007, 1015, 1034, 1036, 1047, 1048, 1049, 2004, 2026, 0};
        static const int ansi[] = {2, 4, 12, 20, 0, 1, 3};
        const bool private_mode = in_.next() % 4 != 0;
        std::string body = private_mode ? "?" : "";
        for (int n = 1 + static_cast<int>(in_.below(3)), i = 0; i < n; ++i) {
            if (i) body += ';';
            body += std::to_string(private_mode ? in_.pick(dec) : in_.pick(ansi));
        }
        csi(body + (in_.next() % 2 ? "h" : "l"));
    }

    void margins() {
        switch (in_.below(4)) {
        case 0: csi(two_numbers() + "r"); break;
        case 1: csi(two_numbers() + "s"); break;
        case 2: csi(in_.next() % 2 ? "?69h" : "?69l"); break;
        default: csi(in_.next() % 2 ? "r" : "?6h"); break;
        }
    }

    void sgr() {
        static const char* const forms[] = {"0", "1", "3", "4", "4:3", "5", "7", "9", "21", "22", "24", "27", "31", "39",
                                            "42", "49", "90", "107", "38;5;", "48;5;", "38;2;", "48:2::", "38:5:", "10",
                                            "11", "19", "53", "73"};
        std::string body;
        for (int n = static_cast<int>(in_.below(4)), i = 0; i <= n; ++i) {
            if (i) body += ';';
            body += in_.pick(forms);
            if (body.back() == ';' || body.back() == ':')
                for (int k = 0; k < 3; ++k) body += (k ? ";" : "") + number();
        }
        csi(body + "m");
    }

    // A pen of many attributes at once, as programs that colour their output set it: several
    // flags in one SGR, colours in their own, perhaps saved or restored (a restore with nothing
    // saved gives the pen RGB black), often followed by a resize, as a screen writes the pen back
    // then.
    void pen() {
        static const char* const flags[] = {"1", "2", "3", "4", "4:3", "4:2", "21", "5", "7", "8", "9", "11", "19", "53"};
        std::string body;
        for (int n = 1 + static_cast<int>(in_.below(9)), i = 0; i < n; ++i) {
            if (i) body += ';';
            body += in_.pick(flags);
        }
        csi(body + "m");
        for (const char* base : {"38", "48"}) {
            switch (in_.below(4)) {
            case 0:
            case 1: {
                std::string rgb = std::string(base) + ";2";
                for (int k = 0; k < 3; ++k) rgb += ";" + std::to_string(in_.next());
                csi(rgb + "m");
                break;
            }
            case 2: csi(std::string(base) + ";5;" + std::to_string(in_.next()) + "m"); break;
            default: break;
            }
        }
        switch (in_.below(6)) {
        case 0: out() += "\x1b" "8"; break;
        case 1: out() += "\x1b" "7"; break;
        case 2: csi(in_.next() % 2 ? "?1048l" : "?1048h"); break;
        default: break;
        }
        if (in_.next() % 2) out() += "x\x1b[H";
        if (in_.next() % 2) resize();
    }

    // A single shift, or a locking one, to a set perhaps designated just before, then a
    // character (of no width as often as not) and marks after it, as many as half the columns
    // and one more, on a screen of a few columns as often as not, on its last row at times (where
    // a glyph wider than the row leaves the grid).
    void shift() {
        static const char* const designations[] = {"(0", "(B", "(A", ")0", "*0", "*B", "*A", "+0", "+B", "+A", "*<", "+%5"};
        static const char* const shifts[] = {"N", "O", "N", "O", "n", "o", "|", "}", "~"};
        static constexpr Block no_width[] = {{0x300, 0x36f}, {0x200b, 0x200f}, {0xfe00, 0xfe0f}, {0x1160, 0x11ff}, {0x20d0, 0x20f0}};
        if (in_.next() % 2) {
            steps_.back().rows = rows_ = 1 + static_cast<int>(in_.below(4));
            steps_.back().cols = cols_ = 1 + static_cast<int>(in_.below(4));
            steps_.emplace_back();
        }
        if (in_.next() % 2) csi("99;1H");
        if (in_.next() % 4) out() += std::string("\x1b") + in_.pick(designations);
        switch (in_.below(5)) {
        case 0: out() += in_.next() % 2 ? '\x0e' : '\x0f'; break;
        default: out() += std::string("\x1b") + in_.pick(shifts); break;
        }
        if (in_.next() % 4 == 0) known_sequence();
        if (in_.next() % 2) character(from(no_width, std::size(no_width)));
        else text_character();
        for (int n = static_cast<int>(in_.below(static_cast<std::uint32_t>(cols_ / 2 + 2))); n > 0; --n)
            character(in_.next() % 2 ? 0x302a + in_.below(6) : 0x3099 + in_.below(2));
    }

    void terminator() {
        static const char* const ends[] = {"\x07", "\x1b\\", "\x1b\\", "\x07", "", "\x18", "\x1a", "\x1b[", "\x1b", "\xc2\x9c"};
        out() += in_.pick(ends);
    }

    void string_body() {
        for (int n = static_cast<int>(in_.below(in_.next() % 16 == 0 ? 600 : 12)); n > 0; --n) {
            const std::uint8_t b = in_.next();
            if (b % 8 == 0) text_character();
            else out() += static_cast<char>(0x20 + b % 0x5f);
        }
    }

    void osc() {
        static const char* const kinds[] = {"0;", "1;", "2;", "4;1;", "7;", "8;;", "8;id=a;", "10;?", "11;", "12;",
                                            "52;c;", "52;p;?", "104", "133;A", "777;", "1337;", "", ";"};
        out() += in_.next() % 4 ? "\x1b]" : "\xc2\x9d";
        out() += in_.pick(kinds);
        string_body();
        terminator();
    }

    void dcs() {
        static const char* const kinds[] = {"$qm", "$qr", "$qs", "$q q", "$q\"q", "$qzz", "$q", "+q544e", "1$r", "q",
                                            "tmux;", "=1s", ""};
        out() += in_.next() % 4 ? "\x1bP" : "\xc2\x90";
        out() += in_.pick(kinds);
        if (in_.next() % 2) string_body();
        terminator();
    }

    // Strings libvterm does not read as strings: APC, PM, SOS.
    void other_string() {
        out() += in_.pick<const char*>({"\x1b_", "\x1b^", "\x1bX"});
        string_body();
        terminator();
    }

    void resize() {
        const bool small = in_.next() % 2;
        steps_.back().rows = rows_ = 1 + static_cast<int>(in_.below(small ? 4 : 60));
        steps_.back().cols = cols_ = 1 + static_cast<int>(in_.below(small ? 4 : 130));
        steps_.emplace_back();
    }

    void read() { end_step(steps_, in_.next() % 3 == 0, rows_, cols_); }

    // The next thing said reaches the screens in two writes, cut after `cut` of its bytes.
    void cut_next() {
        const std::size_t cut = 1 + in_.below(12);
        const std::size_t from = out().size(), steps = steps_.size();
        if (in_.done()) return;
        say();
        // Only when the thing said stayed in one step.
        Step& last = steps_.back();
        if (steps_.size() != steps || last.output.size() <= from + cut) return;
        Step rest;
        rest.output = last.output.substr(from + cut);
        last.output.resize(from + cut);
        last.rows = rows_;
        last.cols = cols_;
        steps_.push_back(std::move(rest));
    }

    void say() {
        if (steps_.size() > 4096) {
            while (!in_.done()) in_.next();
            return;
        }
        switch (in_.below(26)) {
        case 0:
        case 1: {
            const int n = 1 + static_cast<int>(in_.below(16));
            for (int k = 0; k < n; ++k) out() += static_cast<char>(0x20 + in_.next() % 0x5f);
            break;
        }
        case 2:
        case 3: text_character(); break;
        case 4: broken_utf8(); break;
        case 5:
        case 6: control(); break;
        case 7:
        case 8: escape(); break;
        case 9: any_sequence(); break;
        case 10:
        case 11:
        case 12: known_sequence(); break;
        case 13:
        case 14: mode(); break;
        case 15: margins(); break;
        case 16: sgr(); break;
        case 17: in_.next() % 2 ? osc() : dcs(); break;
        case 18: other_string(); break;
        case 19: csi(number() + "b"); break; // REP
        case 20: resize(); break;
        case 21: read(); break;
        case 22: cut_next(); break;
        case 23: pen(); break;
        case 24: shift(); break;
        default: out() += "\r\n"; break;
        }
    }

    std::string& out() { return steps_.back().output; }

    Choices in_;
    int rows_, cols_;
    std::vector<Step> steps_;
};

} // namespace mg_fuzz
