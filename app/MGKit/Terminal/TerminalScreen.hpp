#pragma once
// One terminal's emulator: libvterm's parser and state fed with the bytes a host terminal's
// program wrote, drawing into a grid of cells kept here for painting; the lines that scrolled off
// the top; and the bytes keys, pastes and mouse clicks turn into. Bytes the engine writes while it is fed are its answers to the
// program's queries (replies); bytes it writes for a key, a paste or a click are input. The two
// never mix, so a caller can route them to different frames.
//
// The program's hyperlinks (OSC 8) are kept by the cells they cover. Its requests to read or
// write the clipboard (OSC 52) are ignored: a program on a host never reaches this machine's
// clipboard.
//
// Not thread-safe; one owner on one thread.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "MGKit/Terminal/TerminalDamage.hpp"
#include "MGKit/Terminal/TerminalHyperlinks.hpp"
#include "MGKit/Terminal/TerminalText.hpp"
#include "MGKit/Terminal/TerminalTheme.hpp"
#include "mg_proto/terminal_engine.hpp"
#include "mg_proto/vterm_feed.hpp"

struct VTerm;
struct VTermState;

namespace mgkit {

struct TerminalEnginePen;

// The modes that change what keys, pastes and clicks send.
namespace TerminalInputModes {
inline constexpr std::uint32_t applicationCursor = 1u << 0; // DECCKM
inline constexpr std::uint32_t mouseClick = 1u << 1;        // 1000
inline constexpr std::uint32_t mouseDrag = 1u << 2;         // 1002
inline constexpr std::uint32_t mouseMove = 1u << 3;         // 1003
inline constexpr std::uint32_t mouseUtf8 = 1u << 4;         // 1005
inline constexpr std::uint32_t mouseSgr = 1u << 5;          // 1006
inline constexpr std::uint32_t mouseRxvt = 1u << 6;         // 1015
inline constexpr std::uint32_t bracketedPaste = 1u << 7;    // 2004
} // namespace TerminalInputModes

struct TerminalCell {
    QString text; // empty for a blank or for the right half of a wide character
    std::uint32_t fg = 0; // 0xRRGGBB
    std::uint32_t bg = 0;
    bool defaultFg = true;
    bool defaultBg = true;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool reverse = false;
    std::uint8_t width = 1;
    friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// A cell's look as bits, as the screen keeps it and its emulator sends it to the app.
namespace terminal_look {
enum : std::uint16_t {
    defaultFg = 1 << 0,
    defaultBg = 1 << 1,
    bold = 1 << 2,
    italic = 1 << 3,
    underline = 1 << 4,
    strike = 1 << 5,
    reverse = 1 << 6,
    // What is painted: every bit above.
    drawn = (1 << 7) - 1,
};
inline std::uint16_t flags(const TerminalCell& c) {
    return std::uint16_t((c.defaultFg ? defaultFg : 0) | (c.defaultBg ? defaultBg : 0) | (c.bold ? bold : 0) |
                         (c.italic ? italic : 0) | (c.underline ? underline : 0) | (c.strike ? strike : 0) |
                         (c.reverse ? reverse : 0));
}
// A blank cell of that look.
inline TerminalCell cell(std::uint32_t fg, std::uint32_t bg, std::uint16_t f) {
    TerminalCell out;
    out.bold = f & bold;
    out.italic = f & italic;
    out.underline = f & underline;
    out.strike = f & strike;
    out.reverse = f & reverse;
    out.defaultFg = f & defaultFg;
    out.defaultBg = f & defaultBg;
    out.fg = fg;
    out.bg = bg;
    return out;
}
// Drawn alike, whatever they hold.
inline bool alike(const TerminalCell& a, const TerminalCell& b) { return a.fg == b.fg && a.bg == b.bg && flags(a) == flags(b); }
} // namespace terminal_look

struct TerminalPos {
    int row = 0;
    int col = 0;
    friend bool operator==(const TerminalPos&, const TerminalPos&) = default;
};

// A stretch of one row whose cells share a look, drawn at once: `text` covers its `cells` columns
// from `col` (a blank as a space, a wide character once), `look` is that of its first cell
// (without text).
struct TerminalRun {
    int col = 0;
    int cells = 0;
    QString text;
    TerminalCell look;
};

namespace terminal_runs {
// A row of `cols` columns, whose first `kept` hold cells, as runs into `out` (reusing its
// storage): a run also ends before every column in `breaks` (ascending). `fill(run, col, limit)`
// fills a run of held cells from `col`, at most up to `limit`, and returns where it ended.
template <class Fill>
void split(int cols, int kept, std::span<const int> breaks, std::vector<TerminalRun>& out, const Fill& fill) {
    std::size_t used = 0;
    auto next = breaks.begin();
    int col = 0;
    while (col < cols) {
        while (next != breaks.end() && *next <= col) ++next;
        const int stop = next != breaks.end() ? std::min(*next, cols) : cols;
        if (used == out.size()) out.emplace_back();
        auto& run = out[used++];
        run.col = col;
        run.text.resize(0); // keeps the storage of an earlier row's run
        int end = stop;
        if (col >= kept) {
            // Past what the line holds: blanks in the default look.
            run.look = {};
            run.text.fill(QLatin1Char(' '), end - col);
        } else {
            end = fill(run, col, std::min(stop, kept));
        }
        run.cells = end - col;
        col = end;
    }
    out.resize(used);
}
} // namespace terminal_runs

struct TerminalPalette {
    std::array<std::uint32_t, 16> ansi = TerminalTheme::ansiColors;
    std::uint32_t foreground = TerminalTheme::foreground;
    std::uint32_t background = TerminalTheme::background;
};

struct TerminalModifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

class TerminalScreen : public terminal_text::RowTexts<TerminalScreen, TerminalPos> {
public:
    enum class Key { enter, tab, backspace, escape, up, down, left, right, insert, del, home, end, pageUp, pageDown };
    using Modifiers = TerminalModifiers;
    using Pos = TerminalPos;

    static constexpr std::size_t scrollbackLimit = 5000;

    TerminalScreen(int rows, int cols, const TerminalPalette& palette = {});
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // The program's output. While `replaying` (a snapshot redraws the screen), the engine's
    // answers to queries inside the bytes are dropped; otherwise the answers a terminal must
    // give (device attributes, cursor position, status) go to `onReply`, the rest is dropped.
    void feed(const QByteArray& bytes, bool replaying = false);
    // On by default: text runs and common SGRs are taken without libvterm's parser, with the
    // same effect. Off, every byte goes through libvterm (what the fast paths are held to).
    void setFastPaths(bool on) noexcept { fastPaths_ = on; }
    // At least one row and one column. A smaller screen ends a sequence left unfinished, and sets
    // the margins to the whole screen (`mg_proto::settle_smaller`).
    void resize(int rows, int cols);
    int rows() const noexcept { return rows_; }
    int cols() const noexcept { return cols_; }

    // Row 0 is the top visible row; negative rows reach into the scrollback (-1 is the line that
    // scrolled off last). Cells outside are blank.
    TerminalCell cell(int row, int col) const;
    // The row as runs, left to right over all its columns; a run also ends before every column
    // in `breaks` (ascending), where the caller draws something else (a selection, a link).
    // Fills `out`, reusing its storage.
    void runs(int row, std::span<const int> breaks, std::vector<TerminalRun>& out) const;
    // `rowText(row)`, `text()` and `text(from, to)` as `terminal_text::RowTexts` reads them.
    int scrollbackSize() const noexcept { return int(scrollback_.size()); }
    // Lines ever scrolled off the top, the ones the scrollback no longer holds among them.
    std::int64_t linesPushed() const noexcept { return pushed_; }
    // The visible rows [first, last] whose cells changed since the last call (a scroll or a
    // resize counts as every row), or none when nothing changed. The painter repaints only these.
    std::optional<std::pair<int, int>> takeDamage();
    // The address of the hyperlink the program wrote over that cell, while its text is there.
    std::optional<QString> hyperlinkAt(Pos cell) const;
    // The column ranges [first, last] of a row that hyperlinks cover.
    std::vector<std::pair<int, int>> hyperlinkColumns(int row) const;

    Pos cursor() const noexcept { return cursor_; }
    bool cursorVisible() const noexcept { return cursorVisible_; }
    const QString& title() const noexcept { return title_; }
    // The program asked for mouse reports.
    bool reportsMouse() const noexcept { return mouseMode_ != 0; }
    bool altScreen() const noexcept { return altScreen_; }
    // The modes keys, pastes and clicks are encoded by (`TerminalInputModes` bits), as the engine
    // reports them; none while the output stopped inside a sequence, which a question would cut.
    std::optional<std::uint32_t> inputModes();

    // Input: each call hands its bytes to `onInput` at once.
    void type(const QString& text, Modifiers mods = {});
    void press(Key key, Modifiers mods = {});
    void pressFunction(int n, Modifiers mods = {});
    void paste(const QString& text);
    // A button (1 left, 2 middle, 3 right, 4 and 5 the wheel) at a cell; sends a report only
    // when the program asked for them.
    void mouseButton(Pos at, int button, bool pressed, Modifiers mods = {});
    void mouseMove(Pos at, Modifiers mods = {});

    std::function<void(const QByteArray&)> onInput;
    std::function<void(const QByteArray&)> onReply;
    std::function<void()> onBell;

private:
    // The look a cell is written with.
    struct Pen {
        std::uint32_t fg = 0; // 0xRRGGBB
        std::uint32_t bg = 0;
        std::uint16_t flags = 0;
        friend bool operator==(const Pen&, const Pen&) = default;
    };
    // One cell as kept: up to six characters (a base and its combining marks), nul-ended when
    // fewer; the right half of a wide character holds `wideTail`.
    static constexpr int maxChars = 6;
    static constexpr std::uint32_t wideTail = 0xffffffffu;
    struct Cell {
        std::uint32_t chars[maxChars];
        Pen pen;
    };
    using Line = std::vector<Cell>;
    // The rows of one screen, top first. A scroll of whole rows moves the lines, not their cells,
    // and a scroll of the whole screen only its ends.
    using Grid = std::deque<Line>;

    // Where the byte stream stands for the engine's parser, and whether printable ASCII is drawn
    // as it is: no other character set, insert mode, side margins, double-width or protected
    // lines. Unsure means no.
    struct Plain {
        enum class State : std::uint8_t { ground, escape, csi, string, stringEscape };
        State state = State::ground;
        bool dcs = false;        // the string ends with ST only
        bool escIntermediate = false;
        static constexpr int paramsLimit = 64;
        char params[paramsLimit]; // of the control sequence being read
        int paramsSize = 0;
        int utf8Needed = 0;
        bool otherG0 = false;    // G0 is not ASCII
        bool shifted = false;    // GL is not G0
        bool singleShift = false; // the next character comes from G2 or G3
        bool designated = false; // another set was in use since the last reset (a saved cursor may bring it back)
        bool insert = false;
        bool sideMargins = false;
        // Origin mode was set since the last reset (a restored cursor may bring it back): each
        // control sequence then puts the cursor back into the scroll region.
        bool origin = false;
        bool unsure = false;     // lines of double width, protected cells, or a stream it cannot follow
        bool drawable() const noexcept {
            return state == State::ground && utf8Needed == 0 && !otherG0 && !shifted && !singleShift && !insert &&
                   !sideMargins && !origin && !unsure;
        }
        std::string_view paramsRead() const noexcept { return {params, std::size_t(paramsSize)}; }
        // Nothing half read: the next byte starts a sequence or a character of its own.
        bool quiet() const noexcept { return state == State::ground && utf8Needed == 0 && !origin && !unsure; }
        void take(unsigned char byte);
        void escapeFinal(unsigned char byte);
        void csiFinal(unsigned char byte);
    };

    static void output(const char* bytes, std::size_t len, void* user);
    void write(const char* bytes, qsizetype n);
    // Bytes for the engine's parser; the pen the screen took ahead of it goes first when they
    // hold a sequence that could read it.
    void toEngine(const char* bytes, std::size_t n);
    // The pen the screen took ahead of the engine, to the engine.
    void penToEngine();
    // An SGR at `bytes` (ending before `end`) taken without the engine: its length, or 0 when it
    // is not one read here.
    qsizetype takeSgr(const char* bytes, const char* end);
    void takePen(const TerminalEnginePen& pen);
    void flushInput();
    friend class terminal_text::RowTexts<TerminalScreen, TerminalPos>;
    QString slice(int row, int first, int last) const;
    const Line* line(int row) const;
    TerminalCell convert(const Line& line, int col) const;
    static TerminalCell lookOf(const Pen& pen);
    TerminalHyperlinks::Place place(Pos p) const { return {pushed_ + p.row, p.col}; }
    QString spanText(TerminalHyperlinks::Place from, TerminalHyperlinks::Place to) const;
    Grid& grid() noexcept { return altScreen_ ? alternate_ : primary_; }
    Cell blank() const noexcept;
    void pushLine(Line& row);
    void clearLine(Line& row, int from, int to, bool selective);
    void resizeGrid(Grid& g, int rows, int cols);

    VTerm* vt_ = nullptr;
    VTermState* state_ = nullptr;
    int rows_;
    int cols_;
    QByteArray pending_;
    mg_proto::VtermFeed input_;
    Grid primary_;
    Grid alternate_;
    Pen pen_;
    // The engine's pen once an SGR was taken ahead of it, until the engine is given it.
    std::unique_ptr<TerminalEnginePen> enginePen_;
    bool penAhead_ = false;
    bool fastPaths_ = true;
    Plain plain_;
    std::string chunk_; // what the engine is fed of one output, its storage kept for the next
    // Lines that scrolled off, newest first; a full scrollback hands its oldest line's storage
    // to the row that comes in, so a fast stream allocates nothing.
    std::deque<Line> scrollback_;
    TerminalDamage damage_;
    void damage(int first, int last);
    Pos cursor_;
    bool cursorVisible_ = true;
    mg_proto::VtermCursorLook look_;
    bool altScreen_ = false;
    int mouseMode_ = 0;
    QString title_;
    TerminalPalette palette_;
    TerminalHyperlinks hyperlinks_;
    std::int64_t pushed_ = 0; // lines ever scrolled off the top

    friend struct TerminalScreenCallbacks;
};

} // namespace mgkit
