#pragma once
// Takes out of a terminal program's output, before libvterm parses it (in the daemon's screens
// and in the app's terminal views alike), the queries no emulator here answers: device control
// strings (DECRQSS, ESC P $ q ... ESC \, is the only one libvterm acts on, and its answer to an
// unknown setting formats a bad string argument) and mode requests (DECRQM, CSI ? Ps $ p and
// CSI Ps $ p). Everything else passes byte for byte, in order. A sequence cut between two
// chunks is held until the rest arrives. A control sequence with more parameters than libvterm
// keeps is dropped whole: libvterm writes the extra ones past its array.
//
// Runs with the engine in UTF-8 mode, where the 8-bit C1 controls are text.
//
// The output is any byte container with `+= char` and `append(const char*, size)`: the
// daemon's std::string and the app's QByteArray alike.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace mg_proto {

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
                if (stop > p) out.append(p, static_cast<std::size_t>(stop - p));
                p = stop;
                if (p == end) break;
            }
            step(*p++, out);
        }
    }

    std::string take(std::string_view bytes) {
        std::string out;
        out.reserve(bytes.size());
        take(bytes, out);
        return out;
    }

private:
    enum class State { ground, escape, csi, csi_skipped, control_string, control_string_escape };

    static bool is_final(char c) { return c >= 0x40 && c <= 0x7e; }
    static bool aborts(char c) { return c == 0x18 || c == 0x1a; } // CAN, SUB

    template <class Out>
    void step(char c, Out& out) {
        switch (state_) {
        case State::ground:
            if (c == '\x1b') state_ = State::escape;
            else out += c;
            return;
        case State::escape:
            if (c == '[') {
                held_ = "\x1b[";
                dollar_ = false;
                separators_ = 0;
                state_ = State::csi;
            } else if (c == 'P') {
                state_ = State::control_string;
            } else if (c == '\x1b') {
                out += c; // the first ESC stands alone; the second starts the sequence
            } else {
                out += '\x1b';
                out += c;
                state_ = State::ground;
            }
            return;
        case State::csi:
        case State::csi_skipped:
            if (c == '\x1b') {
                flush_sequence(out);
                state_ = State::escape;
            } else if (aborts(c)) {
                flush_sequence(out);
                out += c;
                state_ = State::ground;
            } else if (c >= 0 && c < 0x20) {
                out += c; // a control inside a sequence acts at once, as in the engine
            } else if (is_final(c)) {
                const bool mode_request = dollar_ && c == 'p';
                if (state_ == State::csi && !mode_request) {
                    out.append(held_.data(), held_.size());
                    out += c;
                }
                held_.clear();
                state_ = State::ground;
            } else {
                if (c == '$') dollar_ = true;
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
                step(c, out);
            }
            return;
        }
    }

    // An unfinished sequence goes on as it was: the engine drops it itself.
    template <class Out>
    void flush_sequence(Out& out) {
        if (state_ == State::csi) out.append(held_.data(), held_.size());
        held_.clear();
    }

    State state_ = State::ground;
    std::string held_;
    bool dollar_ = false;
    int separators_ = 0;
};

} // namespace mg_proto
