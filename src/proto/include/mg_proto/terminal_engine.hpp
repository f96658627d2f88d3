#pragma once
// What the daemon's screens and the app's terminal views both do around libvterm: hand it UTF-8
// its decoder can take, write its pen as an SGR, and bring its state back in bounds after it
// became smaller.
//
// libvterm 0.1.4's UTF-8 decoder writes two characters for one byte when text follows a
// character that something else cut short (a control, a sequence, the end of a write and
// then text), one past the array it sized by the bytes. Every cut character becomes U+FFFD
// first, as libvterm shows it, and a character not finished at the end of output waits for
// the next. So does a C1 control written as a character, which libvterm draws a column wide
// to the left, and on a screen of a single column every character but ASCII.
//
// libvterm 0.1.4 keeps across `vterm_set_size` what it holds for the old size: the scroll
// region's top, the left margin and the saved cursor. A region that starts below the new bottom
// makes it move rows by a negative count; a saved cursor past the new edges, once restored,
// makes it write past its rows. So after the engine shrank the margins are the whole screen again
// (xterm resets them on a resize too) and a saved cursor outside comes to the nearest cell,
// while the cursor, its look and the pen stay as they were.
//
// libvterm 0.1.4 decodes UTF-8 forms up to six bytes long, to code points up to 0x7FFFFFFF, and
// surrogates too, and keeps them in its cells as they are; what a screen shows of them is U+FFFD.
//
// Header only: its users link libvterm themselves.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <vterm.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mg_proto {

// Writes `v` in decimal at `out` (at most 10 bytes); returns the end.
inline char* write_decimal(char* out, unsigned v) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

// A character of a cell as a screen shows it: a Unicode scalar value, else U+FFFD.
constexpr std::uint32_t shown_character(std::uint32_t c) noexcept {
    return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

// The text `vterm_screen_get_text` gave (in libvterm's long forms) as UTF-8, each character as
// `shown_character` has it.
inline std::string shown_text(std::string_view vterm_text) {
    std::string out;
    out.reserve(vterm_text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(vterm_text.data());
    const auto* const end = p + vterm_text.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p++));
            continue;
        }
        const unsigned char b = *p;
        const int length = b >= 0xc0 && b < 0xe0 ? 2 : b >= 0xe0 && b < 0xf0 ? 3 : b >= 0xf0 && b < 0xf8 ? 4
                         : b >= 0xf8 && b < 0xfc ? 5 : b >= 0xfc && b < 0xfe ? 6 : 0;
        std::uint32_t c = length ? b & (0x7fu >> length) : 0xFFFD;
        int taken = 1;
        for (; taken < length && p + taken < end && (p[taken] & 0xc0) == 0x80; ++taken) c = c << 6 | (p[taken] & 0x3fu);
        // Cut short or longer than needed: not from libvterm's encoder.
        const int needed = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : c < 0x200000 ? 4 : c < 0x4000000 ? 5 : 6;
        if (taken < length || needed != length) c = 0xFFFD;
        p += taken;
        c = shown_character(c);
        if (c < 0x800) {
            out.push_back(static_cast<char>(0xc0 | c >> 6));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3f)));
        }
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
    return out;
}

// Program output with every UTF-8 character whole (see the top). The output is any byte
// container with `append(const char*, size)`.
class VtermUtf8 {
public:
    // Mends `bytes` and hands them on as `next.take(bytes, out)` (a `TerminalQueryFilter`).
    template <class Next, class Out>
    void pass(std::string_view bytes, Next& next, Out& out) {
        const char* const end = bytes.data() + bytes.size();
        if (need_ == 0 && ascii_end(bytes.data(), end) == end) {
            next.take(bytes, out);
            return;
        }
        mended_.clear();
        take(bytes, mended_);
        next.take(mended_, out);
    }

    template <class Out>
    void take(std::string_view bytes, Out& out) {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while (p < end) {
            if (need_ == 0) {
                // Most output is ASCII: it passes in runs.
                const char* run = p;
                p = ascii_end(p, end);
                if (p > run) out.append(run, static_cast<std::size_t>(p - run));
                if (p == end) break;
            }
            const auto b = static_cast<unsigned char>(*p);
            if (need_ > 0 && b >= 0x80 && b < 0xc0) {
                partial_[have_++] = *p++;
                if (--need_ == 0) {
                    // A C1 control written as a character: libvterm gives it a width of -1.
                    const bool c1 = have_ == 2 && static_cast<unsigned char>(partial_[0]) == 0xc2 &&
                                    static_cast<unsigned char>(partial_[1]) < 0xa0;
                    // On a single column every character but ASCII: libvterm writes the second
                    // half of a wide one past the row, and it cannot tell which are wide.
                    if (c1 || single_column_) out.append(replacement, 3);
                    else out.append(partial_, static_cast<std::size_t>(have_));
                    have_ = 0;
                }
                continue;
            }
            // Anything else ends a character still waiting for its bytes, and is read afresh.
            if (need_ > 0) {
                out.append(replacement, 3);
                need_ = have_ = 0;
                continue;
            }
            // The lengths libvterm reads a first byte as; a stray continuation byte is a character
            // on its own, which libvterm shows as U+FFFD too.
            const int length = b >= 0xc0 && b < 0xe0 ? 2 : b >= 0xe0 && b < 0xf0 ? 3 : b >= 0xf0 && b < 0xf8 ? 4
                             : b >= 0xf8 && b < 0xfc ? 5 : b >= 0xfc && b < 0xfe ? 6 : 0;
            if (length == 0) {
                out.append(replacement, 3);
            } else {
                partial_[0] = *p;
                have_ = 1;
                need_ = length - 1;
            }
            ++p;
        }
    }

    // No character is waiting for its bytes.
    bool quiet() const noexcept { return need_ == 0; }
    // The screen the output goes to is one column wide.
    void set_single_column(bool on) noexcept { single_column_ = on; }

private:
    // The first byte from `p` on that is not ASCII, sixteen at a time where the processor allows.
    static const char* ascii_end(const char* p, const char* end) {
#if defined(__SSE2__)
        for (; end - p >= 16; p += 16) {
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
            if (high) return p + __builtin_ctz(high);
        }
#endif
        while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
        return p;
    }

    static constexpr char replacement[] = "\xef\xbf\xbd";
    std::string mended_;
    bool single_column_ = false;
    char partial_[6] = {};
    int have_ = 0;
    int need_ = 0;
};

// The pen as libvterm keeps it.
struct VtermPen {
    bool bold = false;
    bool italic = false;
    bool blink = false;
    bool reverse = false;
    bool strike = false;
    int underline = 0;
    int font = 0;
    VTermColor fg{};
    VTermColor bg{};

    static VtermPen of(const VTermState* state) {
        VtermPen p;
        VTermValue v;
        vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &v);
        p.bold = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_ITALIC, &v);
        p.italic = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &v);
        p.blink = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &v);
        p.reverse = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_STRIKE, &v);
        p.strike = v.boolean;
        vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v);
        p.underline = v.number;
        vterm_state_get_penattr(state, VTERM_ATTR_FONT, &v);
        p.font = v.number;
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v);
        p.fg = v.color;
        vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v);
        p.bg = v.color;
        return p;
    }

    // SGRs that give the engine this pen, whatever its pen was: at most `sgr_limit` bytes
    // written to `out`, their count returned. libvterm 0.1.4 keeps 16 parameters of a sequence
    // and writes the 17th over its own parser (a pen of every flag in two RGB colours takes 19),
    // so the parameters go in as many SGRs as it takes to keep each within that.
    static constexpr int sgr_limit = 96;
    static constexpr int sgr_parameters = 16;
    int write_sgr(char* out) const {
        char* const start = out;
        int count = 0;
        // A group of `n` parameters, whose first is `first`, stays in one SGR.
        auto group = [&](int n, unsigned first) {
            if (count > 0 && count + n > sgr_parameters) {
                *out++ = 'm';
                count = 0;
            }
            if (count == 0) {
                *out++ = '\x1b';
                *out++ = '[';
            } else {
                *out++ = ';';
            }
            count += n;
            out = write_decimal(out, first);
        };
        group(1, 0);
        auto flag = [&](bool on, unsigned code) {
            if (on) group(1, code);
        };
        flag(bold, 1);
        flag(italic, 3);
        flag(underline == VTERM_UNDERLINE_SINGLE, 4);
        flag(underline == VTERM_UNDERLINE_DOUBLE, 21);
        if (underline == VTERM_UNDERLINE_CURLY) {
            group(2, 4);
            for (const char c : {':', '3'}) *out++ = c;
        }
        flag(blink, 5);
        flag(reverse, 7);
        flag(strike, 9);
        flag(font > 0 && font < 10, 10 + static_cast<unsigned>(font));
        // A reset gives the default colours.
        if (!VTERM_COLOR_IS_DEFAULT_FG(&fg)) colour(group, out, fg, false);
        if (!VTERM_COLOR_IS_DEFAULT_BG(&bg)) colour(group, out, bg, true);
        *out++ = 'm';
        return static_cast<int>(out - start);
    }

private:
    template <class Group>
    static void colour(Group& group, char*& out, const VTermColor& c, bool background) {
        const unsigned code = background ? 48 : 38;
        if (VTERM_COLOR_IS_INDEXED(&c)) {
            group(3, code);
            for (const char k : {';', '5', ';'}) *out++ = k;
            out = write_decimal(out, c.indexed.idx);
            return;
        }
        group(5, code);
        *out++ = ';';
        *out++ = '2';
        for (const unsigned v : {c.rgb.red, c.rgb.green, c.rgb.blue}) {
            *out++ = ';';
            out = write_decimal(out, v);
        }
    }
};

// The cursor's look, which libvterm tells only through its property callback: fed every
// property the engine sets.
struct VtermCursorLook {
    bool visible = true;
    bool blink = true;
    int shape = VTERM_PROP_CURSORSHAPE_BLOCK;

    void take(VTermProp prop, const VTermValue& v) {
        if (prop == VTERM_PROP_CURSORVISIBLE) visible = v.boolean != 0;
        if (prop == VTERM_PROP_CURSORBLINK) blink = v.boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) shape = v.number;
    }

    // The sequences that give the engine this look (at most 16 bytes).
    char* write(char* out) const {
        // DECSCUSR: 1 and 2 a block, 3 and 4 an underline, 5 and 6 a bar, the even ones steady.
        const unsigned base = shape == VTERM_PROP_CURSORSHAPE_UNDERLINE ? 3 : shape == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? 5 : 1;
        *out++ = '\x1b';
        *out++ = '[';
        out = write_decimal(out, base + (blink ? 0 : 1));
        *out++ = ' ';
        *out++ = 'q';
        for (const char c : {'\x1b', '[', '?', '2', '5', visible ? 'h' : 'l'}) *out++ = c;
        return out;
    }
};

// After `vterm_set_size(rows, cols)` made the engine smaller in either direction (see the top).
// `write(bytes, n)` hands bytes to the engine's parser; they start with ESC, which ends any
// sequence the parser was in the middle of. `look` is the cursor's look as the engine has it (a
// copy: the callbacks that keep it change it on the way); `side_margins` whether the program
// turned left and right margins on (DECLRMM).
//
// On a single column every line becomes of single width: libvterm gives a line of double width
// no column there (the query filter keeps new ones out), and a cursor put on one stands before
// the first column. The lines go by DECLRMM, which libvterm takes as making every line of
// single width at once, whatever the cursor, the margins and origin mode (a line put single
// row by row through cursor moves stays double where origin mode keeps the moves in the scroll
// region). libvterm keeps one set of line widths for both screens, so this covers the screen not
// shown too.
template <class Write>
void settle_smaller(VTermState* state, int rows, int cols, VtermCursorLook look, bool side_margins, Write&& write) {
    VTermPos cursor;
    vterm_state_get_cursorpos(state, &cursor);
    const VtermPen pen = VtermPen::of(state);
    char out[2 * 24 + 2 + VtermPen::sgr_limit + 16 + 16];
    char* p = out;
    auto move = [&](int row, int col) {
        *p++ = '\x1b';
        *p++ = '[';
        p = write_decimal(p, static_cast<unsigned>(std::clamp(row, 0, rows - 1) + 1));
        *p++ = ';';
        p = write_decimal(p, static_cast<unsigned>(std::clamp(col, 0, cols - 1) + 1));
        *p++ = 'H';
    };
    auto put = [&](std::string_view bytes) {
        for (const char c : bytes) *p++ = c;
    };
    if (cols == 1) {
        put("\x1b[?69h");
        if (!side_margins) put("\x1b[?69l");
    }
    // Both margins the whole screen, then the saved cursor restored, to see where it is (this
    // also takes its pen and look, given back below).
    put("\x1b[r\x1b[s\x1b" "8");
    write(out, static_cast<std::size_t>(p - out));
    VTermPos saved;
    vterm_state_get_cursorpos(state, &saved);
    p = out;
    if (saved.row < 0 || saved.row >= rows || saved.col < 0 || saved.col >= cols) {
        move(saved.row, saved.col);
        put("\x1b" "7");
    }
    // With the margins whole, a cursor move counts from the top left corner in origin mode too.
    move(cursor.row, cursor.col);
    p += pen.write_sgr(p);
    p = look.write(p);
    write(out, static_cast<std::size_t>(p - out));
}

} // namespace mg_proto
