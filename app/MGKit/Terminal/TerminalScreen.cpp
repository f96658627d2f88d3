#include "MGKit/Terminal/TerminalScreen.hpp"

#include <algorithm>
#include <cstring>

#include <QStringList>

#include <vterm.h>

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

QString trimmedRight(QString s) {
    auto n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    s.truncate(n);
    return s;
}

} // namespace

struct TerminalScreenCallbacks {
    static int moveCursor(VTermPos pos, VTermPos old, int visible, void* user) {
        auto* s = static_cast<TerminalScreen*>(user);
        s->damage(old.row, old.row);
        s->damage(pos.row, pos.row);
        s->cursor_ = {pos.row, pos.col};
        s->cursorVisible_ = visible != 0;
        return 1;
    }
    static int setProp(VTermProp prop, VTermValue* val, void* user) {
        auto* s = static_cast<TerminalScreen*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: s->cursorVisible_ = val->boolean != 0; break;
        case VTERM_PROP_ALTSCREEN: s->altScreen_ = val->boolean != 0; break;
        case VTERM_PROP_TITLE: s->title_ = val->string ? QString::fromUtf8(val->string) : QString(); break;
        case VTERM_PROP_MOUSE: s->mouseMode_ = val->number; break;
        default: break;
        }
        return 1;
    }
    // Operating system commands libvterm leaves alone: hyperlinks are kept; everything else,
    // the clipboard's (52) among them, is dropped.
    static int osc(const char* command, std::size_t len, void* user) {
        auto* s = static_cast<TerminalScreen*>(user);
        const QByteArray body(command, qsizetype(len));
        if (body.startsWith("8;")) {
            VTermPos pos;
            vterm_state_get_cursorpos(vterm_obtain_state(s->vt_), &pos);
            s->hyperlinks_.sequence(body.mid(2), s->place({pos.row, pos.col}), s->cols_,
                                    [s](auto from, auto to) { return s->spanText(from, to); });
        }
        return 1;
    }
    static int bell(void* user) {
        auto* s = static_cast<TerminalScreen*>(user);
        if (s->onBell) s->onBell();
        return 1;
    }
    static int pushLine(int cols, const VTermScreenCell* cells, void* user) {
        static_assert(sizeof(VTermScreenCell) == sizeof(TerminalScreen::StoredCell) &&
                      alignof(VTermScreenCell) <= alignof(TerminalScreen::StoredCell));
        auto* s = static_cast<TerminalScreen*>(user);
        // A full scrollback hands its oldest line's storage to the new one.
        std::vector<TerminalScreen::StoredCell> line;
        if (s->scrollback_.size() >= TerminalScreen::scrollbackLimit) {
            line = std::move(s->scrollback_.back());
            s->scrollback_.pop_back();
        }
        line.resize(std::size_t(std::max(cols, 0)));
        if (cols > 0) std::memcpy(line.data(), cells, sizeof(VTermScreenCell) * std::size_t(cols));
        s->scrollback_.push_front(std::move(line));
        ++s->pushed_;
        return 1;
    }
    static int damage(VTermRect rect, void* user) {
        static_cast<TerminalScreen*>(user)->damage(rect.start_row, rect.end_row - 1);
        return 1;
    }
    static int moveRect(VTermRect, VTermRect, void* user) {
        auto* s = static_cast<TerminalScreen*>(user);
        s->damage(0, s->rows_ - 1);
        return 1;
    }
};

TerminalScreen::TerminalScreen(int rows, int cols, const TerminalPalette& palette)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)), palette_(palette) {
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &TerminalScreen::output, this);
    auto* state = vterm_obtain_state(vt_);
    for (int i = 0; i < 16; ++i) {
        auto c = rgb(palette_.ansi[std::size_t(i)]);
        vterm_state_set_palette_color(state, i, &c);
    }
    auto fg = rgb(palette_.foreground);
    auto bg = rgb(palette_.background);
    vterm_state_set_default_colors(state, &fg, &bg);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks{
        &TerminalScreenCallbacks::damage, &TerminalScreenCallbacks::moveRect, &TerminalScreenCallbacks::moveCursor,
        &TerminalScreenCallbacks::setProp,
        &TerminalScreenCallbacks::bell, nullptr, &TerminalScreenCallbacks::pushLine, nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    static const VTermParserCallbacks fallbacks{nullptr, nullptr, nullptr, nullptr, &TerminalScreenCallbacks::osc, nullptr, nullptr};
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks, this);
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

void TerminalScreen::damage(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rows_ - 1);
    if (last < first) return;
    damageFirst_ = damageFirst_ < 0 ? first : std::min(damageFirst_, first);
    damageLast_ = std::max(damageLast_, last);
}

std::optional<std::pair<int, int>> TerminalScreen::takeDamage() {
    if (damageFirst_ < 0) return std::nullopt;
    const std::pair rows(damageFirst_, std::min(damageLast_, rows_ - 1));
    damageFirst_ = damageLast_ = -1;
    return rows;
}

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

void TerminalScreen::feed(const QByteArray& bytes, bool replaying) {
    pending_.clear();
    const QByteArray parsed = queries_.take(bytes);
    vterm_input_write(vt_, parsed.constData(), std::size_t(parsed.size()));
    vterm_screen_flush_damage(screen_);
    QByteArray answers = mustAnswers(pending_);
    pending_.clear();
    if (!replaying && !answers.isEmpty() && onReply) onReply(answers);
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
    rows_ = rows;
    cols_ = cols;
    pending_.clear();
    vterm_set_size(vt_, rows, cols);
    vterm_screen_flush_damage(screen_);
    pending_.clear();
    damage(0, rows_ - 1);
}

TerminalCell TerminalScreen::convert(const void* raw) const {
    const auto& c = *static_cast<const VTermScreenCell*>(raw);
    TerminalCell out;
    // The right half of a wide character holds nothing; in a scrolled-off line the engine marks
    // it with an all-ones character rather than a zero.
    if (c.chars[0] != 0 && c.chars[0] != std::uint32_t(-1)) {
        int n = 0;
        while (n < VTERM_MAX_CHARS_PER_CELL && c.chars[n] != 0) ++n;
        out.text = QString::fromUcs4(reinterpret_cast<const char32_t*>(c.chars), n);
    }
    out.width = std::uint8_t(std::max<int>(c.width, 1));
    out.bold = c.attrs.bold;
    out.italic = c.attrs.italic;
    out.underline = c.attrs.underline != 0;
    out.strike = c.attrs.strike;
    out.reverse = c.attrs.reverse;
    VTermColor fg = c.fg;
    VTermColor bg = c.bg;
    out.defaultFg = VTERM_COLOR_IS_DEFAULT_FG(&fg);
    out.defaultBg = VTERM_COLOR_IS_DEFAULT_BG(&bg);
    vterm_screen_convert_color_to_rgb(screen_, &fg);
    vterm_screen_convert_color_to_rgb(screen_, &bg);
    out.fg = (std::uint32_t(fg.rgb.red) << 16) | (std::uint32_t(fg.rgb.green) << 8) | fg.rgb.blue;
    out.bg = (std::uint32_t(bg.rgb.red) << 16) | (std::uint32_t(bg.rgb.green) << 8) | bg.rgb.blue;
    return out;
}

TerminalCell TerminalScreen::cell(int row, int col) const {
    if (col < 0) return {};
    if (row < 0) {
        const auto back = std::size_t(-row - 1);
        if (back >= scrollback_.size()) return {};
        const auto& line = scrollback_[back];
        return std::size_t(col) < line.size() ? convert(line[std::size_t(col)].raw) : TerminalCell{};
    }
    if (row >= rows_ || col >= cols_) return {};
    VTermScreenCell c;
    if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &c)) return {};
    return convert(&c);
}

QString TerminalScreen::slice(int row, int first, int last) const {
    QString out;
    for (int c = std::max(first, 0); c <= last && c < cols_; ++c) {
        auto cell = this->cell(row, c);
        if (!cell.text.isEmpty())
            out += cell.text;
        else if (c == 0 || this->cell(row, c - 1).width != 2) // the right half of a wide character holds nothing
            out += QLatin1Char(' ');
    }
    return trimmedRight(out);
}

QString TerminalScreen::rowText(int row) const { return slice(row, 0, cols_ - 1); }

QString TerminalScreen::text() const {
    QStringList rows;
    for (int r = 0; r < rows_; ++r) rows << rowText(r);
    return rows.join(QLatin1Char('\n'));
}

QString TerminalScreen::text(Pos from, Pos to) const {
    if (to.row < from.row || (to.row == from.row && to.col < from.col)) std::swap(from, to);
    QStringList lines;
    for (int r = from.row; r <= to.row; ++r)
        lines << slice(r, r == from.row ? from.col : 0, r == to.row ? to.col : cols_ - 1);
    return lines.join(QLatin1Char('\n'));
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
