#pragma once
// Takes out of a program's output, before libvterm parses it, the queries this emulator does
// not answer: device control strings (DECRQSS, ESC P $ q ... ESC \, is the only one libvterm
// acts on, and its answer to an unknown setting formats a bad string argument) and mode
// requests (DECRQM, CSI ? Ps $ p and CSI Ps $ p). Everything else passes byte for byte, in
// order. A sequence cut between two chunks is held until the rest arrives.
//
// Runs with the engine in UTF-8 mode, where the 8-bit C1 controls are text.

#include <QByteArray>

namespace mgkit {

class TerminalQueryFilter {
public:
    // Past this a control sequence is garbage: it is dropped whole.
    static constexpr qsizetype sequenceLimit = 1024;

    QByteArray take(const QByteArray& bytes) {
        QByteArray out;
        out.reserve(bytes.size());
        for (const char ch : bytes) step(ch, out);
        return out;
    }

private:
    enum class State { ground, escape, csi, csiSkipped, controlString, controlStringEscape };

    static bool isFinal(char c) { return c >= 0x40 && c <= 0x7e; }
    static bool aborts(char c) { return c == 0x18 || c == 0x1a; } // CAN, SUB

    void step(char c, QByteArray& out) {
        switch (state_) {
        case State::ground:
            if (c == '\x1b') state_ = State::escape;
            else out += c;
            return;
        case State::escape:
            if (c == '[') {
                held_ = "\x1b[";
                dollar_ = false;
                state_ = State::csi;
            } else if (c == 'P') {
                state_ = State::controlString;
            } else if (c == '\x1b') {
                out += c; // the first ESC stands alone; the second starts the sequence
            } else {
                out += '\x1b';
                out += c;
                state_ = State::ground;
            }
            return;
        case State::csi:
        case State::csiSkipped:
            if (c == '\x1b') {
                flushSequence(out);
                state_ = State::escape;
            } else if (aborts(c)) {
                flushSequence(out);
                out += c;
                state_ = State::ground;
            } else if (c >= 0 && c < 0x20) {
                out += c; // a control inside a sequence acts at once, as in the engine
            } else if (isFinal(c)) {
                const bool modeRequest = dollar_ && c == 'p';
                if (state_ == State::csi && !modeRequest) {
                    out += held_;
                    out += c;
                }
                held_.clear();
                state_ = State::ground;
            } else {
                if (c == '$') dollar_ = true;
                if (state_ == State::csi) {
                    held_ += c;
                    if (held_.size() > sequenceLimit) {
                        held_.clear();
                        state_ = State::csiSkipped;
                    }
                }
            }
            return;
        case State::controlString:
            if (c == '\x1b') state_ = State::controlStringEscape;
            else if (aborts(c)) {
                out += c;
                state_ = State::ground;
            } else if (c == '\a') state_ = State::ground;
            return;
        case State::controlStringEscape:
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
    void flushSequence(QByteArray& out) {
        if (state_ == State::csi) out += held_;
        held_.clear();
    }

    State state_ = State::ground;
    QByteArray held_;
    bool dollar_ = false;
};

} // namespace mgkit
