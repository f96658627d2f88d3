#include "MGKit/Terminal/TerminalScreen.hpp"
#include "MGKit/Terminal/TerminalText.hpp"

#include <algorithm>
#include <cstring>

#include <QStringList>

#include <vterm.h>

#include "MGKit/Terminal/TerminalSgr.hpp"

namespace mgkit {

namespace {

VTermColor rgb(std::uint32_t c) {
    VTermColor v;
    vterm_color_rgb(&v, std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
    return v;
}

// Of the engine's answers, the ones every terminal gives: device attributes (CSI ? ... c,
// CSI > ... c), the cursor position (CSI ... R) and the status report (CSI 0 n). Settings and
// mode reports (DECRQSS, DECRQM) are dropped: programs do without them, and each answer is
// bytes written into the program's input.
QByteArray mustAnswers(const QByteArray& out) {
    QByteArray kept;
    qsizetype i = 0;
    while (i < out.size()) {
        if (out[i] != '\x1b' || i + 1 >= out.size()) {
            ++i;
            continue;
        }
        const char kind = out[i + 1];
        qsizetype end = i + 2;
        if (kind == '[') {
            while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7e)) ++end;
            if (end >= out.size()) break;
            const QByteArray seq = out.mid(i, end - i + 1);
            const char final = out[end];
            const bool plainParameters = !seq.contains('$') && !seq.contains(' ') && !seq.contains('"');
            if (plainParameters && (final == 'c' || final == 'R' || (final == 'n' && seq == "\x1b[0n"))) kept += seq;
            i = end + 1;
        } else if (kind == 'P' || kind == ']' || kind == '_' || kind == '^' || kind == 'X') {
            // A string up to its terminator, dropped whole.
            while (end < out.size() && out[end] != '\a' && !(out[end] == '\x1b' && end + 1 < out.size() && out[end + 1] == '\\')) ++end;
            i = end + (end < out.size() && out[end] == '\a' ? 1 : 2);
        } else {
            i += 2;
        }
    }
    return kept;
}

VTermModifier modifier(TerminalScreen::Modifiers m) {
    int out = VTERM_MOD_NONE;
    if (m.shift) out |= VTERM_MOD_SHIFT;
    if (m.alt) out |= VTERM_MOD_ALT;
    if (m.ctrl) out |= VTERM_MOD_CTRL;
    return VTermModifier(out);
}

VTermKey vtermKey(TerminalScreen::Key k) {
    using K = TerminalScreen::Key;
    switch (k) {
    case K::enter: return VTERM_KEY_ENTER;
    case K::tab: return VTERM_KEY_TAB;
    case K::backspace: return VTERM_KEY_BACKSPACE;
    case K::escape: return VTERM_KEY_ESCAPE;
    case K::up: return VTERM_KEY_UP;
    case K::down: return VTERM_KEY_DOWN;
    case K::left: return VTERM_KEY_LEFT;
    case K::right: return VTERM_KEY_RIGHT;
    case K::insert: return VTERM_KEY_INS;
    case K::del: return VTERM_KEY_DEL;
    case K::home: return VTERM_KEY_HOME;
    case K::end: return VTERM_KEY_END;
    case K::pageUp: return VTERM_KEY_PAGEUP;
    case K::pageDown: return VTERM_KEY_PAGEDOWN;
    }
    return VTERM_KEY_NONE;
}

} // namespace

namespace {

// The look's bits first, then what the screen keeps beside them.
enum PenFlag : std::uint16_t {
    defaultFg = terminal_look::defaultFg,
    defaultBg = terminal_look::defaultBg,
    bold = terminal_look::bold,
    italic = terminal_look::italic,
    underline = terminal_look::underline,
    strike = terminal_look::strike,
    reverse = terminal_look::reverse,
    blink = 1 << 7,
    protectedCell = 1 << 8,
};

void setFlag(std::uint16_t& flags, std::uint16_t flag, bool on) {
    flags = on ? std::uint16_t(flags | flag) : std::uint16_t(flags & ~flag);
}

} // namespace

// The emulator's state layer tells what the program did to the screen; the grid it is done to
// is this class's own, so that a scroll moves rows rather than copying every cell of the screen.
struct TerminalScreenCallbacks {
    using S = TerminalScreen;
    static S* self(void* user) { return static_cast<S*>(user); }

    static int putGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        auto* s = self(user);
        if (pos.row < 0 || pos.row >= s->rows_ || pos.col < 0 || pos.col >= s->cols_) return 0;
        auto& line = s->grid()[std::size_t(pos.row)];
        auto& cell = line[std::size_t(pos.col)];
        int i = 0;
        for (; i < S::maxChars && info->chars[i]; ++i) cell.chars[i] = mg_proto::shown_character(info->chars[i]);
        if (i < S::maxChars) cell.chars[i] = 0;
        cell.pen = s->pen_;
        setFlag(cell.pen.flags, protectedCell, info->protected_cell);
        for (int c = 1; c < info->width && pos.col + c < s->cols_; ++c) line[std::size_t(pos.col + c)].chars[0] = S::wideTail;
        s->damage(pos.row, pos.row);
        return 1;
    }
    static int moveCursor(VTermPos pos, VTermPos old, int visible, void* user) {
        auto* s = self(user);
        s->damage(old.row, old.row);
        s->damage(pos.row, pos.row);
        s->cursor_ = {pos.row, pos.col};
        s->cursorVisible_ = visible != 0;
        return 1;
    }
    // Whole rows move as lines: what leaves the top of the primary screen goes to the
    // scrollback, the rows that come in are blank. Anything narrower goes cell by cell, through
    // the engine's own move and erase.
    static int scrollRect(VTermRect rect, int downward, int rightward, void* user) {
        auto* s = self(user);
        if (rightward != 0 || rect.start_col != 0 || rect.end_col != s->cols_) return 0;
        const int top = std::max(rect.start_row, 0);
        const int bottom = std::min(rect.end_row, s->rows_);
        const int height = bottom - top;
        if (height <= 0 || downward == 0) return 1;
        auto& g = s->grid();
        const auto first = g.begin() + top;
        const auto last = g.begin() + bottom;
        const int n = std::min(std::abs(downward), height);
        if (downward > 0 && top == 0 && bottom == s->rows_) {
            for (int r = 0; r < n; ++r) {
                S::Line line = std::move(g.front());
                g.pop_front();
                if (!s->altScreen_) s->pushLine(line);
                s->clearLine(line, 0, s->cols_, false);
                g.push_back(std::move(line));
            }
        } else if (downward > 0) {
            if (top == 0 && !s->altScreen_)
                for (int r = 0; r < n; ++r) s->pushLine(g[std::size_t(r)]);
            std::rotate(first, first + n, last);
            for (int r = bottom - n; r < bottom; ++r) s->clearLine(g[std::size_t(r)], 0, s->cols_, false);
        } else {
            std::rotate(first, last - n, last);
            for (int r = top; r < top + n; ++r) s->clearLine(g[std::size_t(r)], 0, s->cols_, false);
        }
        s->damage(top, bottom - 1);
        return 1;
    }
    static int moveRect(VTermRect dest, VTermRect src, void* user) {
        auto* s = self(user);
        auto& g = s->grid();
        const int rows = dest.end_row - dest.start_row;
        const int cols = dest.end_col - dest.start_col;
        if (rows <= 0 || cols <= 0) return 1;
        // Overlapping rows are taken in the order that reads each before it is written.
        const bool up = dest.start_row <= src.start_row;
        for (int i = 0; i < rows; ++i) {
            const int r = up ? i : rows - 1 - i;
            const int from = src.start_row + r, to = dest.start_row + r;
            if (from < 0 || from >= s->rows_ || to < 0 || to >= s->rows_) continue;
            std::memmove(&g[std::size_t(to)][std::size_t(dest.start_col)], &g[std::size_t(from)][std::size_t(src.start_col)],
                         sizeof(S::Cell) * std::size_t(cols));
        }
        s->damage(dest.start_row, dest.end_row - 1);
        return 1;
    }
    static int erase(VTermRect rect, int selective, void* user) {
        auto* s = self(user);
        auto& g = s->grid();
        for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, s->rows_); ++r)
            s->clearLine(g[std::size_t(r)], rect.start_col, rect.end_col, selective != 0);
        s->damage(rect.start_row, rect.end_row - 1);
        return 1;
    }
    static std::uint32_t rgbOf(S* s, VTermColor c) {
        vterm_state_convert_color_to_rgb(s->state_, &c);
        return (std::uint32_t(c.rgb.red) << 16) | (std::uint32_t(c.rgb.green) << 8) | c.rgb.blue;
    }
    static int setPenAttr(VTermAttr attr, VTermValue* val, void* user) {
        auto* s = self(user);
        auto& pen = s->pen_;
        switch (attr) {
        case VTERM_ATTR_BOLD: setFlag(pen.flags, bold, val->boolean); break;
        case VTERM_ATTR_UNDERLINE: setFlag(pen.flags, underline, val->number != 0); break;
        case VTERM_ATTR_ITALIC: setFlag(pen.flags, italic, val->boolean); break;
        case VTERM_ATTR_BLINK: setFlag(pen.flags, blink, val->boolean); break;
        case VTERM_ATTR_REVERSE: setFlag(pen.flags, reverse, val->boolean); break;
        case VTERM_ATTR_STRIKE: setFlag(pen.flags, strike, val->boolean); break;
        case VTERM_ATTR_FOREGROUND:
            setFlag(pen.flags, defaultFg, VTERM_COLOR_IS_DEFAULT_FG(&val->color));
            pen.fg = rgbOf(s, val->color);
            break;
        case VTERM_ATTR_BACKGROUND:
            setFlag(pen.flags, defaultBg, VTERM_COLOR_IS_DEFAULT_BG(&val->color));
            pen.bg = rgbOf(s, val->color);
            break;
        default: break;
        }
        return 1;
    }
    static int setProp(VTermProp prop, VTermValue* val, void* user) {
        auto* s = self(user);
        s->look_.take(prop, *val);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: s->cursorVisible_ = val->boolean != 0; break;
        case VTERM_PROP_ALTSCREEN:
            // The engine clears the alternate screen itself after switching to it.
            if (s->altScreen_ != (val->boolean != 0)) {
                s->altScreen_ = val->boolean != 0;
                s->damage(0, s->rows_ - 1);
            }
            break;
        case VTERM_PROP_TITLE: s->title_ = val->string ? QString::fromUtf8(val->string) : QString(); break;
        case VTERM_PROP_MOUSE: s->mouseMode_ = val->number; break;
        default: break;
        }
        return 1;
    }
    static int bell(void* user) {
        auto* s = self(user);
        if (s->onBell) s->onBell();
        return 1;
    }
    // Fewer rows on the primary screen: the rows below the cursor that hold nothing go first,
    // then rows leave the top for the scrollback, so the cursor's row stays on screen.
    static int resize(int rows, int cols, VTermPos* delta, void* user) {
        auto* s = self(user);
        if (!s->altScreen_ && rows < s->rows_) {
            auto& g = s->primary_;
            int keep = s->rows_;
            while (keep > rows && keep - 1 != s->cursor_.row &&
                   std::all_of(g[std::size_t(keep - 1)].begin(), g[std::size_t(keep - 1)].end(),
                               [](const S::Cell& c) { return c.chars[0] == 0; }))
                --keep;
            const int up = keep - rows;
            if (up > 0) {
                for (int r = 0; r < up; ++r) s->pushLine(g[std::size_t(r)]);
                std::rotate(g.begin(), g.begin() + up, g.end());
                delta->row -= up;
            }
        }
        s->resizeGrid(s->primary_, rows, cols);
        s->resizeGrid(s->alternate_, rows, cols);
        s->rows_ = rows;
        s->cols_ = cols;
        s->damage(0, rows - 1);
        return 1;
    }
    // Operating system commands libvterm leaves alone: hyperlinks are kept; everything else,
    // the clipboard's (52) among them, is dropped.
    static int osc(const char* command, std::size_t len, void* user) {
        auto* s = self(user);
        const QByteArray body(command, qsizetype(len));
        if (body.startsWith("8;")) {
            VTermPos pos;
            vterm_state_get_cursorpos(s->state_, &pos);
            s->hyperlinks_.sequence(body.mid(2), s->place({pos.row, pos.col}), s->cols_,
                                    [s](auto from, auto to) { return s->spanText(from, to); });
        }
        return 1;
    }
};

TerminalScreen::TerminalScreen(int rows, int cols, const TerminalPalette& palette)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)), palette_(palette) {
    static_assert(maxChars == VTERM_MAX_CHARS_PER_CELL);
    pen_ = {palette_.foreground, palette_.background, std::uint16_t(defaultFg | defaultBg)};
    enginePen_ = std::make_unique<TerminalEnginePen>();
    resizeGrid(primary_, rows_, cols_);
    resizeGrid(alternate_, rows_, cols_);
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &TerminalScreen::output, this);
    state_ = vterm_obtain_state(vt_);
    for (int i = 0; i < 16; ++i) {
        auto c = rgb(palette_.ansi[std::size_t(i)]);
        vterm_state_set_palette_color(state_, i, &c);
    }
    auto fg = rgb(palette_.foreground);
    auto bg = rgb(palette_.background);
    vterm_state_set_default_colors(state_, &fg, &bg);
    static const VTermStateCallbacks callbacks{
        &TerminalScreenCallbacks::putGlyph, &TerminalScreenCallbacks::moveCursor, &TerminalScreenCallbacks::scrollRect,
        &TerminalScreenCallbacks::moveRect, &TerminalScreenCallbacks::erase,      nullptr,
        &TerminalScreenCallbacks::setPenAttr, &TerminalScreenCallbacks::setProp,  &TerminalScreenCallbacks::bell,
        &TerminalScreenCallbacks::resize,   nullptr,
    };
    vterm_state_set_callbacks(state_, &callbacks, this);
    static const VTermParserCallbacks fallbacks{nullptr, nullptr, nullptr, nullptr, &TerminalScreenCallbacks::osc, nullptr, nullptr};
    vterm_state_set_unrecognised_fallbacks(state_, &fallbacks, this);
    vterm_state_reset(state_, 1);
    input_.set_columns(cols_);
}

TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

TerminalScreen::Cell TerminalScreen::blank() const noexcept {
    // An erased cell keeps the pen's colours only, as terminals erase.
    Cell c{};
    c.pen = {pen_.fg, pen_.bg, std::uint16_t(pen_.flags & (defaultFg | defaultBg))};
    return c;
}

void TerminalScreen::clearLine(Line& row, int from, int to, bool selective) {
    const Cell b = blank();
    from = std::max(from, 0);
    to = std::min(to, int(row.size()));
    if (!selective) {
        // A blank is known by its first character: the rest of the cell stays as it was.
        for (int c = from; c < to; ++c) {
            auto& cell = row[std::size_t(c)];
            cell.chars[0] = 0;
            cell.pen = b.pen;
        }
        return;
    }
    for (int c = from; c < to; ++c) {
        auto& cell = row[std::size_t(c)];
        if (selective && (cell.pen.flags & protectedCell)) continue;
        cell = b;
    }
}

// The row's line goes to the scrollback; the row takes the storage of the oldest line when the
// scrollback is full (its cells are cleared by the caller).
void TerminalScreen::pushLine(Line& row) {
    Line spare;
    if (scrollback_.size() >= scrollbackLimit) {
        spare = std::move(scrollback_.back());
        scrollback_.pop_back();
    }
    spare.resize(std::size_t(cols_));
    std::swap(spare, row);
    scrollback_.push_front(std::move(spare));
    ++pushed_;
}

void TerminalScreen::resizeGrid(Grid& g, int rows, int cols) {
    const Cell b = blank();
    g.resize(std::size_t(rows));
    for (auto& line : g) line.resize(std::size_t(cols), b);
}

void TerminalScreen::damage(int first, int last) { damage_.add(first, last, rows_); }

std::optional<std::pair<int, int>> TerminalScreen::takeDamage() { return damage_.take(rows_); }

QString TerminalScreen::spanText(TerminalHyperlinks::Place from, TerminalHyperlinks::Place to) const {
    return text(Pos{int(from.line - pushed_), from.col}, Pos{int(to.line - pushed_), to.col});
}

std::optional<QString> TerminalScreen::hyperlinkAt(Pos cell) const {
    return hyperlinks_.at(place(cell), [this](auto from, auto to) { return spanText(from, to); });
}

std::vector<std::pair<int, int>> TerminalScreen::hyperlinkColumns(int row) const {
    return hyperlinks_.columns(pushed_ + row, cols_, [this](auto from, auto to) { return spanText(from, to); });
}

void TerminalScreen::output(const char* bytes, std::size_t len, void* user) {
    static_cast<TerminalScreen*>(user)->pending_.append(bytes, qsizetype(len));
}

void TerminalScreen::Plain::take(unsigned char b) {
    switch (state) {
    case State::ground:
        if (b == 0x1b) {
            state = State::escape;
            escIntermediate = false;
            paramsSize = 0;
        } else if (b >= 0x80) {
            if (b >= 0xc0) {
                utf8Needed = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : 1;
                singleShift = false;
            } else if (utf8Needed > 0) {
                --utf8Needed;
            }
        } else if (b >= 0x20 && b < 0x7f) {
            utf8Needed = 0;
            singleShift = false;
        } else if (b == 0x0e) {
            shifted = designated = true; // SO: G1
        } else if (b == 0x0f) {
            shifted = false; // SI: G0
        }
        return;
    case State::escape:
        if (b == 0x1b) {
            escIntermediate = false;
            paramsSize = 0;
        } else if (b == 0x18 || b == 0x1a) {
            state = State::ground;
        } else if (b < 0x20 || b >= 0x7f) {
            unsure = true;
            state = State::ground;
        } else if (b == '[') {
            // A control sequence, after intermediates too, as the engine reads it.
            state = State::csi;
            escIntermediate = false;
            paramsSize = 0;
        } else if (b == ']' || b == 'P') {
            state = State::string;
            dcs = b == 'P';
        } else if (b < 0x30) {
            if (escIntermediate) unsure = true;
            escIntermediate = true;
            params[0] = char(b);
            paramsSize = 1;
        } else if (escIntermediate) {
            if (params[0] == '(') otherG0 = b != 'B';
            designated = designated || otherG0;
            if (params[0] == '#') unsure = true; // line attributes
            state = State::ground;
        } else {
            escapeFinal(b);
            state = State::ground;
        }
        return;
    case State::csi:
        if (b >= 0x40 && b <= 0x7e) {
            csiFinal(b);
            state = State::ground;
        } else if (b == 0x1b) {
            state = State::escape;
            escIntermediate = false;
            paramsSize = 0;
        } else if (b == 0x18 || b == 0x1a) {
            state = State::ground;
        } else if (b >= 0x80) {
            unsure = true;
        } else if (b >= 0x20 && paramsSize < paramsLimit) {
            params[paramsSize++] = char(b);
        }
        return;
    case State::string:
        if (b == 0x07 && !dcs)
            state = State::ground;
        else if (b == 0x1b)
            state = State::stringEscape;
        else if (b == 0x18 || b == 0x1a)
            unsure = true;
        return;
    case State::stringEscape:
        if (b != '\\') unsure = true;
        state = State::ground;
        return;
    }
}

void TerminalScreen::Plain::escapeFinal(unsigned char b) {
    switch (b) {
    case 'c': // a full reset
        otherG0 = shifted = singleShift = insert = sideMargins = designated = origin = false;
        break;
    case 'N':
    case 'O': singleShift = true; break;
    case 'n':
    case 'o': shifted = designated = true; break; // G2 or G3 into GL; SI brings G0 back
    case '8': unsure = unsure || designated; break; // a restored cursor may bring its character set back
    case '_':
    case '^':
    case 'X': unsure = true; break; // strings the engine may not read as strings
    default: break;
    }
}

void TerminalScreen::Plain::csiFinal(unsigned char b) {
    std::string_view read = paramsRead();
    const bool privateMode = read.starts_with('?');
    if (b == 'q' && read.find('"') != std::string_view::npos) unsure = true; // protected cells
    if (b != 'h' && b != 'l') return;
    const bool set = b == 'h';
    if (privateMode) read.remove_prefix(1);
    // libvterm sets and resets the first mode of a list only, and none after another leader or
    // with intermediates; parameters cut at the limit leave the mode unknown.
    if (read.find_first_not_of("0123456789:;") != std::string_view::npos) return;
    if (paramsSize == paramsLimit) {
        unsure = true;
        return;
    }
    const long mode = mg_proto::vterm_first_parameter(read);
    if (!privateMode && mode == 4) insert = set;
    if (privateMode && mode == 69) sideMargins = set;
    if (privateMode && mode == 6) origin = origin || set;
    if (privateMode && !set && (mode == 1049 || mode == 1047 || mode == 47)) unsure = unsure || designated;
}

void TerminalScreen::penToEngine() {
    if (!penAhead_) return;
    char sgr[TerminalEnginePen::sgrLimit];
    penAhead_ = false;
    vterm_input_write(vt_, sgr, std::size_t(enginePen_->writeSgr(sgr)));
}

void TerminalScreen::toEngine(const char* bytes, std::size_t n) {
    if (n == 0) return;
    if (std::memchr(bytes, 0x1b, n)) penToEngine();
    vterm_input_write(vt_, bytes, n);
}

void TerminalScreen::takePen(const TerminalEnginePen& p) {
    // Through the engine's own callback, so the screen's pen is what the engine would make of it.
    VTermValue v;
    auto set = [&](VTermAttr attr) { TerminalScreenCallbacks::setPenAttr(attr, &v, this); };
    v.boolean = p.bold;
    set(VTERM_ATTR_BOLD);
    v.boolean = p.italic;
    set(VTERM_ATTR_ITALIC);
    v.boolean = p.blink;
    set(VTERM_ATTR_BLINK);
    v.boolean = p.reverse;
    set(VTERM_ATTR_REVERSE);
    v.boolean = p.strike;
    set(VTERM_ATTR_STRIKE);
    v.number = p.underline;
    set(VTERM_ATTR_UNDERLINE);
    v.color = p.fg;
    set(VTERM_ATTR_FOREGROUND);
    v.color = p.bg;
    set(VTERM_ATTR_BACKGROUND);
}

qsizetype TerminalScreen::takeSgr(const char* bytes, const char* end) {
    // ESC [ digits and semicolons m, all of it here.
    if (end - bytes < 3 || bytes[1] != '[') return 0;
    const char* p = bytes + 2;
    while (p < end && ((*p >= '0' && *p <= '9') || *p == ';')) ++p;
    if (p == end || *p != 'm') return 0;
    if (!penAhead_) *enginePen_ = TerminalEnginePen::of(state_);
    VTermColor fg, bg;
    vterm_state_get_default_colors(state_, &fg, &bg);
    if (!enginePen_->apply(std::string_view(bytes + 2, std::size_t(p - bytes - 2)), fg, bg)) return 0;
    penAhead_ = true;
    takePen(*enginePen_);
    return p + 1 - bytes;
}

// Printable ASCII where nothing changes how it shows is drawn here, as the engine would draw it,
// short of the last column (where a wrap may be pending), and so are the common SGRs taken. The
// engine is brought up only before it reads something itself: told that its cursor moved, it
// prints the last character drawn again, so that its own state is as if it had drawn them all
// (a combining mark that follows joins that character). Everything else goes to the engine.
void TerminalScreen::write(const char* bytes, qsizetype n) {
    if (!fastPaths_) {
        for (qsizetype i = 0; i < n; ++i) plain_.take(uchar(bytes[i]));
        toEngine(bytes, std::size_t(n));
        return;
    }
    qsizetype fed = 0;
    int ahead = 0; // columns drawn here past the engine's cursor, on its row
    VTermPos from{}; // the engine's cursor while they are
    auto engineTo = [&](qsizetype to) {
        if (ahead > 0) {
            auto& last = grid()[std::size_t(from.row)][std::size_t(from.col + ahead - 1)];
            char move[24 + 128];
            char* m = move;
            if (ahead > 1) {
                *m++ = '\x1b';
                *m++ = '[';
                m = writeDecimal(m, unsigned(ahead - 1));
                *m++ = 'C';
            }
            *m++ = char(last.chars[0]);
            ahead = 0;
            const Pen now = pen_;
            if (last.pen == now) {
                // What follows goes in the same write, unless it holds an escape, and never half
                // a character: the engine decodes the two halves of one cut between writes apart.
                qsizetype along = std::min<qsizetype>(to - fed, 128);
                while (along > 0 && fed + along < to && (uchar(bytes[fed + along]) & 0xc0) == 0x80) --along;
                if (along > 0 && std::memchr(bytes + fed, 0x1b, std::size_t(along)) == nullptr) {
                    std::memcpy(m, bytes + fed, std::size_t(along));
                    m += along;
                    fed += along;
                }
                vterm_input_write(vt_, move, std::size_t(m - move));
            } else {
                // The character is drawn again in its own look, not in the pen taken since.
                pen_ = last.pen;
                vterm_input_write(vt_, move, std::size_t(m - move));
                pen_ = now;
            }
        }
        if (to > fed) toEngine(bytes + fed, std::size_t(to - fed));
        fed = to;
    };
    auto printable = [bytes](qsizetype i) { return uchar(bytes[i]) >= 0x20 && uchar(bytes[i]) < 0x7f; };
    qsizetype i = 0;
    while (i < n) {
        if (bytes[i] == '\x1b' && plain_.quiet() && i + 1 < n && bytes[i + 1] == '[') {
            // What the engine has yet to read comes before, in the pen it was written in.
            if (fed < i) engineTo(i);
            if (const auto len = takeSgr(bytes + i, bytes + n); len > 0) {
                i += len;
                fed = i;
                continue;
            }
        }
        if (!printable(i) || !plain_.drawable()) {
            plain_.take(uchar(bytes[i]));
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && printable(end)) ++end;
        if (fed < i || ahead == 0) {
            engineTo(i);
            vterm_state_get_cursorpos(state_, &from);
        }
        // Two columns short of the edge no wrap can be pending (a wide character leaves it there).
        const int col = from.col + ahead;
        const qsizetype room = ahead > 0 || from.col <= cols_ - 3 ? cols_ - 1 - col : 0;
        const qsizetype drawn = std::min(end - i, room);
        if (drawn > 0 && from.row >= 0 && from.row < rows_) {
            auto* cell = &grid()[std::size_t(from.row)][std::size_t(col)];
            const Pen pen = pen_; // held apart from the cells it is written to
            for (qsizetype k = 0; k < drawn; ++k, ++cell) {
                cell->chars[0] = uchar(bytes[i + k]);
                cell->chars[1] = 0;
                cell->pen = pen;
            }
            damage(from.row, from.row);
            ahead += int(drawn);
            fed = i + drawn;
        }
        i = end;
    }
    engineTo(n);
}

void TerminalScreen::feed(const QByteArray& bytes, bool replaying) {
    pending_.clear();
    // A character the engine would take cut short is mended, one not finished waits for the
    // rest, queries the emulator must not answer come out and glyphs too wide for the screen
    // are kept apart, first; any of them may be cut between two reads.
    chunk_.clear();
    input_.take(std::string_view(bytes.constData(), std::size_t(bytes.size())), chunk_);
    write(chunk_.data(), qsizetype(chunk_.size()));
    QByteArray answers = mustAnswers(pending_);
    pending_.clear();
    if (!replaying && !answers.isEmpty() && onReply) onReply(answers);
}

std::optional<std::uint32_t> TerminalScreen::inputModes() {
    if (plain_.state != Plain::State::ground || plain_.utf8Needed != 0) return std::nullopt;
    // The engine keeps its modes to itself; it answers mode requests (DECRQM) with them.
    static constexpr std::pair<int, std::uint32_t> asked[] = {
        {1, TerminalInputModes::applicationCursor}, {1000, TerminalInputModes::mouseClick},
        {1002, TerminalInputModes::mouseDrag},      {1003, TerminalInputModes::mouseMove},
        {1005, TerminalInputModes::mouseUtf8},      {1006, TerminalInputModes::mouseSgr},
        {1015, TerminalInputModes::mouseRxvt},      {2004, TerminalInputModes::bracketedPaste},
    };
    pending_.clear();
    static constexpr char questions[] = "\x1b[?1$p\x1b[?1000$p\x1b[?1002$p\x1b[?1003$p\x1b[?1005$p\x1b[?1006$p"
                                        "\x1b[?1015$p\x1b[?2004$p";
    vterm_input_write(vt_, questions, sizeof questions - 1);
    std::uint32_t modes = 0;
    for (const auto& [mode, bit] : asked)
        if (pending_.contains("[?" + QByteArray::number(mode) + ";1$y")) modes |= bit;
    pending_.clear();
    return modes;
}

void TerminalScreen::flushInput() {
    QByteArray bytes;
    bytes.swap(pending_);
    if (!bytes.isEmpty() && onInput) onInput(bytes);
}

void TerminalScreen::resize(int rows, int cols) {
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == rows_ && cols == cols_) return;
    const bool smaller = rows < rows_ || cols < cols_;
    pending_.clear();
    // The grid follows in the engine's resize callback.
    vterm_set_size(vt_, rows, cols);
    input_.set_columns(cols);
    if (smaller) {
        // The engine's pen first, if SGRs were taken ahead of it: the pen is kept across.
        penToEngine();
        mg_proto::settle_smaller(state_, rows, cols, look_, plain_.sideMargins,
                                 [this](const char* b, std::size_t n) { vterm_input_write(vt_, b, n); });
        // The parser is out of any sequence now.
        input_.engine_settled();
        plain_.state = Plain::State::ground;
        plain_.escIntermediate = plain_.dcs = false;
        plain_.paramsSize = 0;
    }
    pending_.clear();
    damage(0, rows_ - 1);
}

const TerminalScreen::Line* TerminalScreen::line(int row) const {
    if (row < 0) {
        const auto back = std::size_t(-row - 1);
        return back < scrollback_.size() ? &scrollback_[back] : nullptr;
    }
    if (row >= rows_) return nullptr;
    return &(altScreen_ ? alternate_ : primary_)[std::size_t(row)];
}

TerminalCell TerminalScreen::convert(const Line& line, int col) const {
    const auto& c = line[std::size_t(col)];
    TerminalCell out = lookOf(c.pen);
    if (c.chars[0] != 0 && c.chars[0] != wideTail) {
        int n = 0;
        while (n < maxChars && c.chars[n] != 0) ++n;
        if (n == 1 && c.chars[0] < 0x10000)
            out.text = QString(QChar(char16_t(c.chars[0])));
        else
            out.text = QString::fromUcs4(reinterpret_cast<const char32_t*>(c.chars), n);
    }
    // A wide character's right half follows it.
    out.width = std::size_t(col + 1) < line.size() && line[std::size_t(col + 1)].chars[0] == wideTail ? 2 : 1;
    return out;
}

TerminalCell TerminalScreen::lookOf(const Pen& pen) { return terminal_look::cell(pen.fg, pen.bg, pen.flags); }

void TerminalScreen::runs(int row, std::span<const int> breaks, std::vector<TerminalRun>& out) const {
    // Only what is painted tells runs apart.
    constexpr std::uint16_t drawn = terminal_look::drawn;
    auto sameLook = [](const Pen& a, const Pen& b) {
        return a.fg == b.fg && a.bg == b.bg && (a.flags & drawn) == (b.flags & drawn);
    };
    const auto* l = line(row);
    const int kept = l ? std::min(cols_, int(l->size())) : 0;
    terminal_runs::split(cols_, kept, breaks, out, [&](TerminalRun& run, int col, int limit) {
        int end = col;
        const Pen pen = (*l)[std::size_t(col)].pen;
        run.look = lookOf(pen);
        while (end < limit && (end == col || sameLook((*l)[std::size_t(end)].pen, pen))) {
            const auto* chars = (*l)[std::size_t(end)].chars;
            if (chars[0] == 0 || (chars[0] == wideTail && end == col)) {
                // A right half that starts a run stands in as a blank, so the run's text
                // keeps to its columns.
                run.text += QLatin1Char(' ');
            } else if (chars[0] != wideTail) {
                for (int i = 0; i < maxChars && chars[i] != 0; ++i) {
                    const char32_t u = chars[i];
                    if (QChar::requiresSurrogates(u)) {
                        run.text += QChar(QChar::highSurrogate(u));
                        run.text += QChar(QChar::lowSurrogate(u));
                    } else {
                        run.text += QChar(char16_t(u));
                    }
                }
            }
            ++end;
        }
        return end;
    });
}

TerminalCell TerminalScreen::cell(int row, int col) const {
    if (col < 0 || (row >= 0 && col >= cols_)) return {};
    const auto* l = line(row);
    if (!l || std::size_t(col) >= l->size()) return {};
    return convert(*l, col);
}

QString TerminalScreen::slice(int row, int first, int last) const {
    QString out;
    const auto* l = line(row);
    if (!l) return out;
    const int end = std::min({last + 1, cols_, int(l->size())});
    for (int c = std::max(first, 0); c < end; ++c) {
        const auto* chars = (*l)[std::size_t(c)].chars;
        if (chars[0] == wideTail) continue; // the right half of a wide character holds nothing
        if (chars[0] == 0) {
            out += QLatin1Char(' ');
            continue;
        }
        for (int i = 0; i < maxChars && chars[i] != 0; ++i) {
            const char32_t u = chars[i];
            if (u < 0x10000)
                out += QChar(char16_t(u));
            else
                out += QString::fromUcs4(&u, 1);
        }
    }
    return terminal_text::trimmedRight(out);
}

void TerminalScreen::type(const QString& text, Modifiers mods) {
    pending_.clear();
    for (char32_t c : text.toUcs4()) {
        if (c == '\r' || c == '\n')
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, modifier(mods));
        else
            vterm_keyboard_unichar(vt_, std::uint32_t(c), modifier(mods));
    }
    flushInput();
}

void TerminalScreen::press(Key key, Modifiers mods) {
    pending_.clear();
    vterm_keyboard_key(vt_, vtermKey(key), modifier(mods));
    flushInput();
}

void TerminalScreen::pressFunction(int n, Modifiers mods) {
    if (n < 1 || n > 24) return;
    pending_.clear();
    vterm_keyboard_key(vt_, VTermKey(VTERM_KEY_FUNCTION(n)), modifier(mods));
    flushInput();
}

void TerminalScreen::paste(const QString& text) {
    pending_.clear();
    vterm_keyboard_start_paste(vt_);
    // Line ends paste as carriage returns, as a terminal's own paste does.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    pending_.append(normalized.toUtf8());
    vterm_keyboard_end_paste(vt_);
    flushInput();
}

void TerminalScreen::mouseButton(Pos at, int button, bool pressed, Modifiers mods) {
    if (!reportsMouse()) return;
    pending_.clear();
    vterm_mouse_move(vt_, std::clamp(at.row, 0, rows_ - 1), std::clamp(at.col, 0, cols_ - 1), modifier(mods));
    vterm_mouse_button(vt_, button, pressed, modifier(mods));
    flushInput();
}

void TerminalScreen::mouseMove(Pos at, Modifiers mods) {
    if (!reportsMouse()) return;
    pending_.clear();
    vterm_mouse_move(vt_, std::clamp(at.row, 0, rows_ - 1), std::clamp(at.col, 0, cols_ - 1), modifier(mods));
    flushInput();
}

} // namespace mgkit
