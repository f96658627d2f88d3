#pragma once
// The whole way program output goes from a screen (the daemon's and the app's alike) into
// libvterm: characters mended whole (`VtermUtf8`), queries taken out (`TerminalQueryFilter`),
// then glyphs no row can hold kept apart (`VtermWideMarks`).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mg_proto/terminal_engine.hpp"
#include "mg_proto/terminal_queries.hpp"

namespace mg_proto {

// libvterm 0.1.4 joins a character and the combining marks after it in the same stretch of text
// (between controls, escapes and the ends of writes) into one glyph, and gives the glyph the sum
// of their widths. Eight marks of its tables are wide there: U+302A..U+302F, U+3099 and U+309A
// (its wide-character table covers their blocks whole). A glyph wider than the screen goes to
// column 0 of the next row and is written past that row's end: "A" and U+302F on 2 columns,
// "か" and U+3099 on 3, or any character and enough of those marks on any width, crash it.
// A NUL, which libvterm skips and which changes nothing else, ends the stretch before such a
// mark: the mark then joins the character before it without adding a column (or, where the
// cursor is no longer right after that character, stands alone two columns wide). So a NUL goes
// in just where the glyph would grow wider than the screen; everything else passes byte for byte.
//
// It counts as if every stretch went on as far as the text does: a screen that writes one in
// pieces only makes the glyphs narrower.
//
// A single shift (SS2, SS3) puts the next character in a stretch of its own, decoded by the set
// it shifts to. From a set of 94 (a designation of DEC graphics, UK or ASCII) a character of
// several bytes is its first byte as one of that set, and each byte after it is a U+FFFD of a
// column, which the marks after it join; from UTF-8 it stands alone, and marks after it join it
// without a column. So after a shifted character the glyph counts as at least a column wide.
class VtermWideMarks {
public:
    // One of the marks libvterm 0.1.4 takes as combining and two columns wide.
    static constexpr bool wide_mark(std::uint32_t c) noexcept {
        return (c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A;
    }

    // The screen's width. A resize is a write of its own to the engine: a stretch ends there.
    void set_columns(int cols) noexcept {
        end_glyph();
        cols_ = cols;
    }

    // The engine read bytes of the screen's own, which leave its parser out of any sequence.
    void engine_settled() noexcept {
        state_ = State::normal;
        end_glyph();
    }

    // Checks what was appended to `out` from `from` on, as the engine will read it, and puts
    // in the NULs it needs.
    void take(std::string& out, std::size_t from) {
        nuls_.clear();
        std::size_t i = from;
        while (i < out.size()) {
            const auto b = static_cast<unsigned char>(out[i]);
            if (state_ == State::normal && b >= 0x20 && b < 0x7f) {
                // Printable ASCII starts a glyph of one column; most output is such runs.
                i = printable_end(out, i + 1);
                width_ = 1;
                unsure_ = 0;
                single_shift_ = false;
                continue;
            }
            if (b < 0x80 || state_ != State::normal) {
                step(b);
                ++i;
                continue;
            }
            // A whole character (the bytes are mended already): the lead byte says its length.
            const std::size_t length = b >= 0xfc ? 6 : b >= 0xf8 ? 5 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
            std::uint32_t c = length == 1 ? 0xFFFD : b & (0x7fu >> length);
            std::size_t k = 1;
            for (; k < length && i + k < out.size(); ++k) c = c << 6 | (static_cast<unsigned char>(out[i + k]) & 0x3fu);
            c = engine_character(c, length);
            if (wide_mark(c)) {
                if (glyph_width() + 2 > cols_) {
                    nuls_.push_back(i);
                    width_ = 0;
                }
                width_ += 2;
            } else {
                if (unsure_ == kept) glyph_width();
                unsure_list_[unsure_++] = c;
            }
            if (single_shift_) {
                width_ = std::max(glyph_width(), 1);
                single_shift_ = false;
            }
            i += k;
        }
        if (nuls_.empty()) return;
        // Rare: the tail is written again once, each NUL in its place.
        std::string tail;
        tail.reserve(out.size() - from + nuls_.size());
        std::size_t at = from;
        for (const std::size_t n : nuls_) {
            tail.append(out, at, n - at);
            tail += '\0';
            at = n;
        }
        tail.append(out, at, std::string::npos);
        out.resize(from);
        out += tail;
    }

private:
    // libvterm's parser states (parser.c), as far as they tell text from the rest.
    enum class State : std::uint8_t { normal, escape, csi_leader, csi_args, csi_intermediate, string, string_escape };
    static constexpr int kept = 16;

    // What libvterm's decoder makes of a character of `length` bytes: a longer form than needed,
    // a surrogate, U+FFFE and U+FFFF are U+FFFD (one column, where an overlong control or DEL
    // would be taken for no width).
    static constexpr std::uint32_t engine_character(std::uint32_t c, std::size_t length) noexcept {
        const std::size_t needed = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : c < 0x200000 ? 4 : c < 0x4000000 ? 5 : 6;
        if (needed < length || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe || c == 0xffff) return 0xFFFD;
        return c;
    }

    void end_glyph() noexcept {
        width_ = 0;
        unsure_ = 0;
    }

    // The columns libvterm gives the glyph being built: the character it starts with and the
    // wide marks after it. Characters but ASCII are looked up only here, the newest first: one
    // that takes a column starts the glyph, and marks of no width add nothing.
    int glyph_width() {
        for (int j = unsure_; j > 0; --j) {
            if (const int w = probe(unsure_list_[j - 1]); w > 0) {
                width_ = w;
                break;
            }
        }
        unsure_ = 0;
        return width_;
    }

    // libvterm's own width of a character (it does not export its tables): where a screen of its
    // own puts the cursor after it. 0 for a combining mark.
    int probe(std::uint32_t c) {
        if (c >= 0x110000) return 1; // libvterm gives every character past Unicode one column
        Cached& slot = cache_[c % cache_size];
        if (slot.c == c + 1) return slot.width;
        if (!probe_) {
            probe_.reset(vterm_new(1, 8));
            vterm_set_utf8(probe_.get(), 1);
            vterm_state_reset(vterm_obtain_state(probe_.get()), 1);
        }
        // A character first, so that a mark does not join the one probed before it.
        char bytes[16] = {'\x1b', '[', 'H', 'a', '\x1b', '[', 'H'};
        std::size_t n = 7;
        if (c < 0x80) {
            bytes[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[n++] = static_cast<char>(0xc0 | c >> 6);
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            bytes[n++] = static_cast<char>(0xe0 | c >> 12);
            bytes[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3f));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3f));
        } else {
            bytes[n++] = static_cast<char>(0xf0 | c >> 18);
            bytes[n++] = static_cast<char>(0x80 | (c >> 12 & 0x3f));
            bytes[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3f));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3f));
        }
        vterm_input_write(probe_.get(), bytes, n);
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(probe_.get()), &pos);
        slot = {c + 1, pos.col};
        return pos.col;
    }

    // A byte as libvterm's parser takes it, but for the bytes of a character in text.
    void step(unsigned char b) {
        if (b == 0x00 || b == 0x7f) {
            if (state_ == State::normal) end_glyph();
            return;
        }
        if (b == 0x18 || b == 0x1a) {
            state_ = State::normal;
            end_glyph();
            return;
        }
        if (b == 0x1b) {
            state_ = state_ == State::string ? State::string_escape : State::escape;
            end_glyph();
            return;
        }
        if (b == 0x07 && state_ == State::string) {
            state_ = State::normal;
            return;
        }
        if (b < 0x20) {
            end_glyph(); // a control acts at once, in any state
            return;
        }
        switch (state_) {
        case State::string_escape:
            if (b == 0x5c) {
                state_ = State::normal;
                return;
            }
            state_ = State::escape;
            [[fallthrough]];
        case State::escape:
            // DCS and OSC are strings, CSI a control sequence, an intermediate goes on, a final
            // byte ends the escape; anything else the parser leaves unread there.
            if (b == 0x50 || b == 0x5d) state_ = State::string;
            else if (b == 0x5b) state_ = State::csi_leader;
            else if (b >= 0x30 && b < 0x7f) state_ = State::normal;
            // SS2 and SS3; after an intermediate they are no shift, but counting one is safe.
            if (b == 0x4e || b == 0x4f) single_shift_ = true;
            return;
        case State::csi_leader:
            if (b >= 0x3c && b <= 0x3f) return;
            state_ = State::csi_args;
            [[fallthrough]];
        case State::csi_args:
            if ((b >= '0' && b <= '9') || b == ':' || b == ';') return;
            state_ = State::csi_intermediate;
            [[fallthrough]];
        case State::csi_intermediate:
            if (b >= 0x20 && b < 0x30) return;
            state_ = State::normal; // the final byte, or one that spoils the sequence
            return;
        case State::string:
            return;
        case State::normal:
            width_ = 1; // printable ASCII
            unsure_ = 0;
            single_shift_ = false;
            return;
        }
    }

    // The end of the run of printable ASCII from `i` on, sixteen bytes at a time where the
    // processor allows.
    static std::size_t printable_end(const std::string& s, std::size_t i) {
        const auto* data = reinterpret_cast<const unsigned char*>(s.data());
        const std::size_t size = s.size();
#if defined(__SSE2__)
        const __m128i below = _mm_set1_epi8(0x1f), above = _mm_set1_epi8(0x7f);
        for (; i + 16 <= size; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            // Signed compares: bytes from 0x80 up are negative and so not printable.
            const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
            const unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(printable)) & 0xffffu;
            if (mask) return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
#endif
        while (i < size && data[i] >= 0x20 && data[i] < 0x7f) ++i;
        return i;
    }

    struct Deleter {
        void operator()(VTerm* vt) const noexcept { vterm_free(vt); }
    };
    static constexpr std::size_t cache_size = 64;
    struct Cached {
        std::uint32_t c = 0; // the character + 1; 0 for none
        int width = 0;
    };

    State state_ = State::normal;
    // A single shift waits for the character it applies to; it outlasts controls and sequences.
    bool single_shift_ = false;
    int cols_ = 80;
    int width_ = 0; // of the glyph being built, as far as it is known
    // Characters after it whose widths are not looked up yet.
    std::uint32_t unsure_list_[kept] = {};
    int unsure_ = 0;
    std::vector<std::size_t> nuls_;
    std::unique_ptr<VTerm, Deleter> probe_;
    Cached cache_[cache_size];
};

// The filters in their order, for one screen.
class VtermFeed {
public:
    VtermFeed() = default;
    explicit VtermFeed(int cols) { set_columns(cols); }

    // Appends what the engine is to read of `bytes` to `out`.
    void take(std::string_view bytes, std::string& out) {
        const std::size_t from = out.size();
        utf8_.pass(bytes, queries_, out);
        marks_.take(out, from);
    }

    void set_columns(int cols) {
        queries_.set_columns(cols);
        utf8_.set_single_column(cols == 1);
        marks_.set_columns(cols);
    }

    // See `TerminalQueryFilter::engine_settled`.
    void engine_settled() noexcept {
        queries_.engine_settled();
        marks_.engine_settled();
    }

private:
    VtermUtf8 utf8_;
    TerminalQueryFilter queries_;
    VtermWideMarks marks_;
};

} // namespace mg_proto
