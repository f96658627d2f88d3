#pragma once
// Takes out of a terminal program's output, before libvterm parses it (in the daemon's screens
// and in the app's terminal views alike), the queries no emulator here answers: device control
// strings (DECRQSS, ESC P $ q ... ESC \, is the only one libvterm acts on, and its answer to an
// unknown setting formats a bad string argument) and mode requests (DECRQM, CSI ? Ps $ p and
// CSI Ps $ p). Everything else passes byte for byte, in order. A sequence cut between two
// chunks is held until the rest arrives. A control sequence with more parameters than libvterm
// keeps is dropped whole: libvterm writes the extra ones past its array. A repeat of the last
// character (REP, CSI Ps b) passes only after a character known to take one column: libvterm
// repeats by stepping that character's width, loops for ever on one of no width (nothing
// written yet, a lone combining mark) and writes half of a wide one past the row. On a screen of one
// column, lines of double width or height (ESC # 3, 4 and 6) are dropped too: libvterm gives
// such a line no column at all, puts the cursor before the first, and erases from there.
//
// Runs with the engine in UTF-8 mode, where the 8-bit C1 controls are text.
//
// The output is any byte container with `+= char` and `append(const char*, size)`: the
// daemon's std::string and the app's QByteArray alike.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace mg_proto {

// The first parameter of a control sequence's parameter bytes (after its leader), as libvterm
// reads it: digits up to a ';' or ':', -1 when there are none. libvterm sets and resets only the
// first mode of a list.
constexpr long vterm_first_parameter(std::string_view params) noexcept {
    long v = -1;
    for (const char c : params) {
        if (c < '0' || c > '9') break;
        v = std::min<long>((v < 0 ? 0 : v) * 10 + (c - '0'), 1L << 30);
    }
    return v;
}

class TerminalQueryFilter {
public:
    // Past this a control sequence is garbage: it is dropped whole.
    static constexpr std::size_t sequence_limit = 1024;
    // libvterm keeps this many parameters (semicolon or colon separated) of a control sequence.
    static constexpr int parameter_limit = 16;

    template <class Out>
    void take(std::string_view bytes, Out& out) {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while (p < end) {
            if (state_ == State::ground) {
                // Text between escapes passes as one run: output is mostly text.
                const auto* esc = static_cast<const char*>(std::memchr(p, '\x1b', static_cast<std::size_t>(end - p)));
                const char* stop = esc ? esc : end;
                if (stop > p) {
                    out.append(p, static_cast<std::size_t>(stop - p));
                    note_text(p, stop);
                }
                p = stop;
                if (p == end) break;
            }
            step(*p++, out);
        }
    }

    // The screen the output goes to is one column wide. A sequence held from a wider screen
    // holds characters mended for that width: the engine may read them as text, and on one
    // column writes the second half of a wide one past the row, so each becomes U+FFFD, as the
    // screens' UTF-8 mending makes every character but ASCII there.
    void set_single_column(bool on) {
        if (on && !single_column_ && state_ == State::csi) held_ = narrowed(held_);
        single_column_ = on;
    }

    // The screen's width: a left margin (DECSLRM) past its last column is dropped, as libvterm
    // takes one on the right edge, where no column is, and puts the cursor there in origin mode.
    void set_columns(int cols) {
        columns_ = cols;
        set_single_column(cols == 1);
    }

    // The engine was brought out of any sequence by bytes of the screen's own (a resize): a
    // string it had begun is over. What is held here it has not seen, and goes on.
    void engine_settled() noexcept {
        if (state_ == State::osc || state_ == State::osc_escape) state_ = State::ground;
        lone_escape_ = false;
    }

    std::string take(std::string_view bytes) {
        std::string out;
        out.reserve(bytes.size());
        take(bytes, out);
        return out;
    }

private:
    enum class State { ground, escape, osc, osc_escape, csi, csi_skipped, control_string, control_string_escape };

    static bool is_final(char c) { return c >= 0x40 && c <= 0x7e; }

    // A sequence taken out after an ESC, a sequence or a string that went on unfinished ("ESC
    // ESC ...", "ESC [ 1 ESC ...", "ESC ] 0 ; x ESC ..."): the engine would read what follows as
    // the rest of that one, so a CAN ends it.
    template <class Out>
    void dropped(Out& out) {
        if (lone_escape_) out += '\x18';
        lone_escape_ = false;
    }

    // The last character of a stretch of text (whole characters: the screens mend UTF-8 first),
    // for REP: printable ASCII, or a character of a block where every one takes one column.
    void note_text(const char* from, const char* to) {
        for (const char* q = to; q > from;) {
            const auto b = static_cast<unsigned char>(*--q);
            if (b < 0x20 || b == 0x7f) continue; // controls leave the last character as it was
            if (b < 0x80) {
                repeatable_ = true;
                return;
            }
            const char* start = q;
            while (start > from && (static_cast<unsigned char>(*start) & 0xc0) == 0x80) --start;
            const auto lead = static_cast<unsigned char>(*start);
            const int length = static_cast<int>(q - start) + 1;
            char32_t cp = length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
            for (const char* k = start + 1; k <= q; ++k) cp = (cp << 6) | (static_cast<unsigned char>(*k) & 0x3f);
            // Only characters of one column: libvterm repeats a wide one up to the row's end and
            // writes its second half past it.
            repeatable_ = length <= 4 && ((cp >= 0xa0 && cp < 0x300) || (cp >= 0x2010 && cp < 0x2028) ||
                                          (cp >= 0x2030 && cp < 0x205f) || (cp >= 0x2070 && cp < 0x20d0) ||
                                          (cp >= 0x2100 && cp < 0x2300) || (cp >= 0x2400 && cp < 0x25fd) ||
                                          (cp >= 0x2800 && cp < 0x2b1b));
            return;
        }
    }
    static bool aborts(char c) { return c == 0x18 || c == 0x1a; } // CAN, SUB

    template <class Out>
    void step(char c, Out& out) {
        switch (state_) {
        case State::ground:
            if (c == '\x1b') {
                state_ = State::escape;
                escape_ = "\x1b";
            } else {
                out += c;
            }
            return;
        case State::escape:
            // As libvterm reads an escape: intermediates gather, and a CSI, DCS or OSC starts
            // after them too. It reads past a DEL as if it were not there.
            if (c == '\x7f') return;
            if (c == '[') {
                held_ = escape_;
                held_ += '[';
                dollar_ = false;
                separators_ = 0;
                state_ = State::csi;
            } else if (c == 'P') {
                dropped(out);
                state_ = State::control_string;
            } else if (c == ']') {
                out.append(escape_.data(), escape_.size());
                out += c;
                lone_escape_ = false;
                state_ = State::osc;
            } else if (c == '\x1b') {
                out.append(escape_.data(), escape_.size()); // the first ESC stands alone; the second starts the sequence
                escape_ = "\x1b";
                lone_escape_ = true;
            } else if (aborts(c)) {
                out.append(escape_.data(), escape_.size());
                out += c;
                state_ = State::ground;
            } else if ((c >= 0 && c < 0x20) || static_cast<unsigned char>(c) >= 0x80) {
                // A control acts at once and the sequence goes on; so does a byte the engine
                // leaves unread there.
                out += c;
                if (static_cast<unsigned char>(c) >= 0x80) repeatable_ = false;
            } else if (c >= 0x20 && c < 0x30) {
                if (escape_.size() < 8) escape_ += c;
            } else {
                const bool double_line = single_column_ && escape_ == "\x1b#" && (c == '3' || c == '4' || c == '6');
                if (double_line) {
                    dropped(out);
                } else {
                    out.append(escape_.data(), escape_.size());
                    out += c;
                }
                lone_escape_ = false;
                state_ = State::ground;
            }
            return;
        case State::osc:
            // The string is not text: it leaves the last character as it was.
            if (c == '\x1b') {
                state_ = State::osc_escape;
                return;
            }
            out += c;
            if (c == '\a' || aborts(c)) state_ = State::ground;
            return;
        case State::osc_escape:
            if (c == '\\') {
                out += '\x1b';
                out += c;
                state_ = State::ground;
            } else {
                // ESC and anything but a backslash ends the string and starts a new sequence;
                // the engine is in the string until it sees that ESC.
                state_ = State::escape;
                escape_ = "\x1b";
                lone_escape_ = true;
                step(c, out);
            }
            return;
        case State::csi:
        case State::csi_skipped:
            if (c == '\x1b') {
                flush_sequence(out);
                state_ = State::escape;
                escape_ = "\x1b";
            } else if (aborts(c)) {
                flush_sequence(out);
                out += c;
                state_ = State::ground;
            } else if (c >= 0 && c < 0x20) {
                out += c; // a control inside a sequence acts at once, as in the engine
            } else if (is_final(c)) {
                const bool mode_request = dollar_ && c == 'p';
                const bool blind_repeat = c == 'b' && !repeatable_;
                if (state_ == State::csi && !mode_request && !blind_repeat && !(c == 's' && margin_past_edge())) {
                    out.append(held_.data(), held_.size());
                    out += c;
                } else {
                    dropped(out);
                }
                lone_escape_ = false;
                held_.clear();
                state_ = State::ground;
            } else {
                if (c == '$') dollar_ = true;
                if (static_cast<unsigned char>(c) >= 0x80) repeatable_ = false; // the engine may take it as text
                if (state_ == State::csi) {
                    held_ += c;
                    if ((c == ';' || c == ':') && ++separators_ >= parameter_limit) {
                        held_.clear();
                        state_ = State::csi_skipped;
                    } else if (held_.size() > sequence_limit) {
                        held_.clear();
                        state_ = State::csi_skipped;
                    }
                }
            }
            return;
        case State::control_string:
            if (c == '\x1b') state_ = State::control_string_escape;
            else if (aborts(c)) {
                out += c;
                state_ = State::ground;
            } else if (c == '\a') state_ = State::ground;
            return;
        case State::control_string_escape:
            if (c == '\\') state_ = State::ground;
            else {
                // ESC and anything but a backslash ends the string and starts a new sequence.
                state_ = State::escape;
                escape_ = "\x1b";
                step(c, out);
            }
            return;
        }
    }

    // The control sequence held is DECSLRM's parameters with a left margin past the last column.
    bool margin_past_edge() const {
        const std::string_view params = std::string_view(held_).substr(held_.find('[') + 1);
        return params.find_first_not_of("0123456789;:") == std::string_view::npos && vterm_first_parameter(params) > columns_;
    }

    // `bytes` with each character but ASCII (a lead byte and its continuations) as U+FFFD.
    static std::string narrowed(std::string_view bytes) {
        std::string out;
        out.reserve(bytes.size());
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i++]);
            if (b < 0x80) {
                out += static_cast<char>(b);
                continue;
            }
            out += "\xef\xbf\xbd";
            if (b >= 0xc0)
                while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xc0) == 0x80) ++i;
        }
        return out;
    }

    // An unfinished sequence goes on as it was: the engine drops it itself.
    template <class Out>
    void flush_sequence(Out& out) {
        if (state_ == State::csi) {
            out.append(held_.data(), held_.size());
            lone_escape_ = true; // the engine ends it at the ESC that follows, if it sees one
        }
        held_.clear();
    }

    State state_ = State::ground;
    std::string held_;
    std::string escape_; // ESC and the intermediates after it
    bool dollar_ = false;
    int separators_ = 0;
    bool single_column_ = false;
    long columns_ = 1L << 30;
    bool repeatable_ = false; // the last character takes a column
    bool lone_escape_ = false; // the engine was left inside an escape, a control sequence or a string
};

} // namespace mg_proto
