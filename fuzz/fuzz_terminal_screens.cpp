// The daemon's screen and the app's terminal screen, fed program output with resizes and
// switches between the main and the alternate screen between: nothing crashes or hangs, the
// app's cursor stays on its screen (with its fast paths and without), every text read from
// either screen after every step is well formed (UTF-8 of Unicode scalar values, UTF-16 with
// whole surrogate pairs), and the daemon's screen reads the same as one parsing every byte on
// its own.
// libvterm joins a combining mark to the character before it by where its writes end, so the
// daemon's two are held to the same text for ASCII output, which is what its shortcut takes.
//
// An input is two bytes of starting size (rows, columns), then output; a NUL and the two bytes
// after it resize (libvterm drops NUL bytes anyway), a NUL and 0xff switch to the other screen.
// A size byte b gives 1 + b % 40 rows or 1 + b % 100 columns.
//
// With the first byte from 0x80 to 0xbf, the rest is read as a program instead (`generated`): each
// byte picks a kind of thing a program writes (text of every class of character as valid UTF-8:
// ASCII, wide, emoji with modifiers and joiners, combining marks of every block that has them,
// Hangul jamo, any code point; cursor moves, margins, the alternate screen, insert mode, lines
// of double width, repeats) or a resize, down to one column, and the bytes after it which one.
// From 0xc0 on, the rest chooses words of the emulator's whole vocabulary (`mg_fuzz::Vocabulary`).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "MGKit/Terminal/TerminalScreen.hpp"
#include "mgd/terminals/screen.hpp"
#include "proto/tests/support/every_character.hpp"
#include "terminal_vocabulary.hpp"

namespace {

using mg_fuzz::Step;

// Turns the alternate screen on and off by turns.
const std::string& switch_bytes(bool& alternate) {
    static const std::string on = "\x1b[?1049h", off = "\x1b[?1049l";
    alternate = !alternate;
    return alternate ? on : off;
}

int rows_of(std::uint8_t b) { return 1 + b % 40; }
int cols_of(std::uint8_t b) { return 1 + b % 100; }

[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s differ:\n%s\n---- against ----\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Strict UTF-8: shortest forms of scalar values only.
void check_utf8(const char* what, const std::string& s) {
    if (mg_testing::strict_utf8(s)) return;
    std::fprintf(stderr, "%s: not UTF-8:\n%s\n", what, s.c_str());
    std::abort();
}

void check_utf16(const char* what, const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool pair = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        if (pair) {
            ++i;
            continue;
        }
        if (s[i].isSurrogate()) {
            std::fprintf(stderr, "%s: a lone surrogate at %lld:\n%s\n", what, static_cast<long long>(i), s.toUtf8().constData());
            std::abort();
        }
    }
}

void check_daemon_reads(const mgd::terminals::Screen& a, const mgd::terminals::Screen& b) {
    check_utf8("daemon screen", a.text());
    check_utf8("daemon screen parsing bytes one by one", b.text());
}

void daemon_screens(int rows, int cols, const std::vector<Step>& steps, bool compare) {
    mgd::terminals::Screen batch(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols));
    mgd::terminals::Screen single(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols));
    bool alternate = false;
    for (const auto& step : steps) {
        batch.feed(bytes_of(step.output));
        for (char c : step.output) {
            single.feed(bytes_of(std::string(1, c)));
            (void)single.alternate(); // parses it
        }
        check_daemon_reads(batch, single);
        (void)batch.take_queried();
        (void)single.take_queried();
        if (step.other_screen) {
            const auto& bytes = switch_bytes(alternate);
            batch.feed(bytes_of(bytes));
            single.feed(bytes_of(bytes));
        } else if (step.rows == 0) {
            break;
        } else {
            batch.resize(static_cast<std::uint16_t>(step.rows), static_cast<std::uint16_t>(step.cols));
            single.resize(static_cast<std::uint16_t>(step.rows), static_cast<std::uint16_t>(step.cols));
        }
        check_daemon_reads(batch, single);
    }
    const auto a = batch.text(), b = single.text();
    if (!compare) return;
    if (a != b) fail("daemon screens", a, b);
    if (batch.alternate() != single.alternate()) fail("daemon alternate screens", a, b);
    if (batch.application_cursor() != single.application_cursor()) fail("daemon cursor key modes", a, b);
}

void check_cursor(const mgkit::TerminalScreen& s) {
    const auto at = s.cursor();
    if (at.row < 0 || at.row >= s.rows() || at.col < 0 || at.col >= s.cols()) {
        std::fprintf(stderr, "cursor at %d,%d on %d by %d\n", at.row, at.col, s.rows(), s.cols());
        std::abort();
    }
}

// Every text the app's view takes from its screen: the rows, the runs it paints and a cell; the
// scrollback (thousands of rows) only at the end.
void check_app_reads(mgkit::TerminalScreen& s, bool scrollback = false) {
    check_cursor(s);
    check_utf16("app screen", s.text());
    check_utf16("app title", s.title());
    if (const auto damage = s.takeDamage(); damage && (damage->first < 0 || damage->second >= s.rows() || damage->first > damage->second)) {
        std::fprintf(stderr, "damage %d..%d on %d rows\n", damage->first, damage->second, s.rows());
        std::abort();
    }
    for (int row = 0; row < s.rows(); ++row)
        for (const auto& [first, last] : s.hyperlinkColumns(row))
            if (first < 0 || last >= s.cols() || first > last) {
                std::fprintf(stderr, "a link over columns %d..%d of %d\n", first, last, s.cols());
                std::abort();
            }
    if (const auto link = s.hyperlinkAt(s.cursor())) check_utf16("app link", *link);
    if (scrollback && s.scrollbackSize() > 0)
        check_utf16("app scrollback", s.text({-s.scrollbackSize(), 0}, {-1, s.cols() - 1}));
    std::vector<mgkit::TerminalRun> runs;
    for (int row = 0; row < s.rows(); ++row) {
        s.runs(row, {}, runs);
        for (const auto& run : runs) check_utf16("app runs", run.text);
    }
    check_utf16("app cell", s.cell(s.cursor().row, std::max(0, s.cursor().col - 1)).text);
}

void app_screens(int rows, int cols, const std::vector<Step>& steps) {
    mgkit::TerminalScreen fast(rows, cols), plain(rows, cols);
    plain.setFastPaths(false);
    bool alternate = false;
    for (const auto& step : steps) {
        const QByteArray output(step.output.data(), qsizetype(step.output.size()));
        fast.feed(output);
        plain.feed(output);
        check_app_reads(fast);
        check_app_reads(plain);
        if (step.other_screen) {
            const auto& bytes = switch_bytes(alternate);
            const QByteArray other(bytes.data(), qsizetype(bytes.size()));
            fast.feed(other);
            plain.feed(other);
        } else if (step.rows == 0) {
            check_app_reads(fast, true);
            check_app_reads(plain, true);
            break;
        } else {
            fast.resize(step.rows, step.cols);
            plain.resize(step.rows, step.cols);
        }
        check_app_reads(fast);
        check_app_reads(plain);
    }
}


void utf8(std::string& out, std::uint32_t c) { mg_testing::append_utf8(out, c); }

// The blocks a character of each class comes from: [first, last].
struct Block {
    std::uint32_t first, last;
};
constexpr Block wide_blocks[] = {{0x1100, 0x115f}, {0x2e80, 0x2fd5}, {0x3000, 0x30ff}, {0x3400, 0x4dbf},
                                 {0x4e00, 0x9fff}, {0xac00, 0xd7a3}, {0xf900, 0xfaff}, {0xfe30, 0xfe6f},
                                 {0xff00, 0xff60}, {0x20000, 0x2fffd}};
constexpr Block mark_blocks[] = {{0x300, 0x36f},   {0x483, 0x489},   {0x591, 0x5bd},   {0x64b, 0x65f},
                                 {0x900, 0x903},   {0x1ab0, 0x1aff}, {0x1dc0, 0x1dff}, {0x200b, 0x200f},
                                 {0x20d0, 0x20f0}, {0x302a, 0x302f}, {0x3099, 0x309a}, {0xfe00, 0xfe0f},
                                 {0xfe20, 0xfe2f}, {0x1d165, 0x1d169}, {0xe0100, 0xe01ef}};
constexpr Block emoji_blocks[] = {{0x1f300, 0x1f5ff}, {0x1f600, 0x1f64f}, {0x1f680, 0x1f6ff}, {0x1f900, 0x1f9ff},
                                  {0x2600, 0x27bf}};
constexpr Block jamo_blocks[] = {{0x1100, 0x115f}, {0x1160, 0x11a7}, {0x11a8, 0x11ff}, {0xa960, 0xa97f}, {0xd7b0, 0xd7ff}};

// Reads the program's bytes, each taken from the input in turn (0 past its end).
class Program : public mg_fuzz::Choices {
public:
    using Choices::Choices;
    // Two bytes, high first, into [0, n).
    std::uint32_t wide(std::size_t n) {
        const std::uint32_t high = next();
        return (high << 8 | next()) % static_cast<std::uint32_t>(n);
    }
    // "a" when the next byte is odd, else "b".
    std::string either(const char* a, const char* b) { return next() % 2 ? a : b; }

    template <std::size_t N>
    std::uint32_t from(const Block (&blocks)[N]) {
        const Block& b = blocks[next() % N];
        return b.first + wide(b.last - b.first + 1);
    }
};

std::vector<Step> generated(Program program, int rows, int cols) {
    std::vector<Step> steps(1);
    auto csi = [&](const std::string& body) { steps.back().output += "\x1b[" + body; };
    auto number = [&](int bound) { return std::to_string(1 + program.next() % bound); };
    while (!program.done()) {
        std::string& out = steps.back().output;
        switch (program.next() % 20) {
        case 0: { // ASCII
            const int n = 1 + program.next() % 12;
            for (int k = 0; k < n; ++k) out += static_cast<char>(0x20 + program.next() % 0x5f);
            break;
        }
        case 1: utf8(out, program.from(wide_blocks)); break;
        case 2:
        case 3: utf8(out, program.from(mark_blocks)); break;
        case 4: utf8(out, program.from(emoji_blocks)); break;
        case 5: utf8(out, 0x1f3fb + program.next() % 5); break; // skin tones
        case 6: utf8(out, program.next() % 2 ? 0x200d : 0xfe0f); break; // a joiner, an emoji presentation
        case 7: utf8(out, program.from(jamo_blocks)); break;
        case 8: {
            const std::uint32_t plane = program.next();
            utf8(out, (plane << 16 | program.wide(0x10000)) % 0x110000);
            break;
        }
        case 9: {
            const auto row = number(rows + 2);
            csi(row + ";" + number(cols + 2) + "H");
            break;
        }
        case 10: {
            const auto n = number(4);
            csi(n + "CDAB"[program.next() % 4]);
            break;
        }
        case 11:
            if (program.next() % 4) {
                const auto top = number(rows);
                csi(top + ";" + number(rows + 1) + "r");
            } else {
                csi("r");
            }
            break;
        case 12: {
            const int k = program.next() % 3;
            if (k < 2) {
                csi(k == 0 ? "?69h" : "?69l");
            } else {
                const auto left = number(cols);
                csi(left + ";" + number(cols + 1) + "s");
            }
            break;
        }
        case 13: {
            const auto mode = program.next() % 3 == 0 ? std::string("47") : program.either("1049", "1047");
            csi("?" + mode + program.either("h", "l"));
            break;
        }
        case 14: {
            const auto mode = program.either("4", "?7");
            csi(mode + program.either("h", "l"));
            break;
        }
        case 15: out += std::string("\x1b#") + "3456"[program.next() % 4]; break;
        case 16: csi(number(6) + "b"); break; // a repeat of the last character
        case 17: { // controls, escapes and any bytes
            const int n = 1 + program.next() % 6;
            for (int k = 0; k < n; ++k) {
                const std::uint8_t b = program.next();
                out += static_cast<char>(b == 0 ? 0x1b : b);
            }
            break;
        }
        case 18: { // a resize, narrow sizes most of all
            const int row_bound = program.next() % 2 ? 40 : 6;
            steps.back().rows = rows = 1 + program.next() % row_bound;
            const int col_bound = program.next() % 2 ? 100 : 6;
            steps.back().cols = cols = 1 + program.next() % col_bound;
            steps.emplace_back();
            break;
        }
        case 19: // another read: what came so far reaches the screens apart from what follows
            mg_fuzz::end_step(steps, program.next() % 3 == 0, rows, cols);
            break;
        }
    }
    return steps;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int rows = rows_of(data[0]), cols = cols_of(data[1]);
    std::vector<Step> steps(1);
    if (data[0] >= 0xc0) steps = mg_fuzz::Vocabulary(mg_fuzz::Choices(data + 2, size - 2), rows, cols).steps();
    else if (data[0] & 0x80) steps = generated(Program(data + 2, size - 2), rows, cols);
    for (std::size_t i = 2; i < size && !(data[0] & 0x80); ++i) {
        if (data[i] != 0) {
            steps.back().output += static_cast<char>(data[i]);
            continue;
        }
        if (i + 1 < size && data[i + 1] == 0xff) {
            steps.back().other_screen = true;
            steps.emplace_back();
            i += 1;
            continue;
        }
        if (i + 2 >= size) break;
        steps.back().rows = rows_of(data[i + 1]);
        steps.back().cols = cols_of(data[i + 2]);
        steps.emplace_back();
        i += 2;
    }
    bool ascii = true;
    for (const auto& step : steps)
        for (const char c : step.output) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    daemon_screens(rows, cols, steps, ascii);
    app_screens(rows, cols, steps);
    return 0;
}
