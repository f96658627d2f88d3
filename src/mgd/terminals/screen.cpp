#include "mgd/terminals/screen.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <vterm.h>

#include "mg_proto/terminal_engine.hpp"
#include "mg_proto/vterm_memory.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mgd::terminals {

namespace {

// Output gathered before it is parsed even though nobody read the screen.
constexpr std::size_t pending_limit = 256 * 1024;

bool plain(std::uint8_t b) { return (b >= 0x20 && b < 0x7f) || b == '\r' || b == '\n'; }

// Whether [from, to) of a plain run prints a character, looked for from its end.
bool prints_a_character(const char* from, const char* to) {
    for (const char* p = to; p > from;)
        if (static_cast<std::uint8_t>(*--p) >= 0x20) return true;
    return false;
}

// The end of the plain run starting at `from`: runs are most of a fast stream, so they are
// looked at sixteen bytes at a time where the processor allows.
std::size_t plain_end(const std::string& bytes, std::size_t from) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x1f), above = _mm_set1_epi8(0x7f);
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // Signed compares: bytes from 0x80 up are negative and so not printable.
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
        const __m128i ok = _mm_or_si128(printable, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        const unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(ok)) & 0xffffu;
        if (mask) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    while (i < size && plain(data[i])) ++i;
    return i;
}

// The rows a stretch of plain text [from, to) without line feeds moves the cursor down by, at
// the least: with autowrap, each stretch after a CR wraps once per width past its first. The
// first stretch may start further right and wrap more; a lower bound keeps the shortening safe.
std::size_t wraps(const char* from, const char* to, std::size_t cols) {
    std::size_t n = 0;
    while (from < to) {
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(to - from)));
        const char* end = cr ? cr : to;
        if (end > from) n += static_cast<std::size_t>(end - from - 1) / cols;
        if (!cr) break;
        from = cr + 1;
    }
    return n;
}

// The length of a colour sequence (SGR: ESC [, digits, ':' and ';', then 'm') at `at`, whole
// in the buffer; 0 for anything else.
std::size_t sgr_length(const std::string& bytes, std::size_t at) {
    if (at + 2 >= bytes.size() || bytes[at] != 0x1b || bytes[at + 1] != '[') return 0;
    for (std::size_t k = at + 2; k < bytes.size() && k - at < 64; ++k) {
        const char c = bytes[k];
        if (c == 'm') return k + 1 - at;
        if ((c < '0' || c > '9') && c != ';' && c != ':') return 0;
    }
    return 0;
}

// The end of the run of lines starting at `from`: plain bytes, UTF-8 and colour sequences.
std::size_t line_run_end(const std::string& bytes, std::size_t from) {
    std::size_t i = from;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (plain(b)) {
            i = plain_end(bytes, i);
        } else if (b >= 0x80) {
            ++i;
        } else if (const std::size_t n = sgr_length(bytes, i)) {
            i += n;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

void Screen::Tracker::take(std::uint8_t b) {
    // A UTF-8 sequence the emulator has not seen the end of.
    if (b >= 0xc0)
        utf8_needed = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : 1;
    else if (b >= 0x80 && utf8_needed > 0)
        --utf8_needed;
    switch (state) {
    case State::ground:
        if (b == 0x1b) {
            state = State::escape;
            intermediate = hash = false;
        }
        return;
    case State::escape:
        after_escape(b);
        return;
    case State::csi:
        if (b >= 0x40 && b <= 0x7e) {
            finish(b);
            state = State::ground;
        } else if (b == 0x1b) {
            state = State::escape;
            intermediate = hash = false;
        } else if (b == 0x18 || b == 0x1a) {
            state = State::ground;
        } else if (b >= 0x20) {
            // A control inside acts at once.
            if (params.size() < 64) params.push_back(static_cast<char>(b));
            else params_cut = true;
        }
        return;
    case State::string:
        if (b == 0x07 || b == 0x18 || b == 0x1a) state = State::ground;
        else if (b == 0x1b) state = State::string_escape;
        return;
    case State::string_escape:
        // Anything but a backslash ends the string and is read as after an ESC.
        if (b == '\\') state = State::ground;
        else after_escape(b);
        return;
    }
}

// As libvterm reads the byte after an ESC (and its intermediates).
void Screen::Tracker::after_escape(std::uint8_t b) {
    state = State::escape;
    if (b == '[') {
        state = State::csi;
        params.clear();
        params_cut = false;
    } else if (b == ']' || b == 'P') {
        state = State::string; // libvterm reads only these as strings
    } else if (b == 'c' && !intermediate) {
        // A full reset.
        partial_region = side_margins = double_lines = false;
        autowrap = true;
        state = State::ground;
    } else if (b == 0x18 || b == 0x1a) {
        state = State::ground;
    } else if (b == 0x1b) {
        intermediate = hash = false; // a new sequence
    } else if (b < 0x30 || b >= 0x7f) {
        // An intermediate, a control (it acts at once) or a byte libvterm leaves unread: the
        // sequence goes on.
        intermediate = intermediate || b >= 0x20;
        hash = hash || b == '#';
    } else {
        // DECDHL and DECDWL: such a line holds half the columns, which the wraps counted for
        // a shortening do not know.
        if (hash && (b == '3' || b == '4' || b == '6')) double_lines = true;
        state = State::ground;
    }
}

void Screen::Tracker::finish(std::uint8_t final) {
    // libvterm reads a mode or a region only from parameters alone (no leader but the '?' of a
    // mode, no intermediates).
    if (params_cut) {
        // Not known: taken as a region and no wraps, which shorten nothing (and side margins
        // that may be on, as double lines may be).
        if (final == 'r') partial_region = true;
        if (final == 'h' || final == 'l') {
            double_lines = true;
            autowrap = false;
        }
        return;
    }
    const bool plain = params.find_first_not_of("0123456789:;") == std::string::npos;
    if (final == 'r' && plain) {
        // DECSTBM: no numbers (or zeros) is the whole screen.
        // libvterm parts parameters at a ':' too.
        const auto semi = params.find_first_of(";:");
        const long top = std::max(mg_proto::vterm_first_parameter(params), 0L);
        const long bottom = semi == std::string::npos ? 0 : std::max(mg_proto::vterm_first_parameter(std::string_view(params).substr(semi + 1)), 0L);
        region_top = static_cast<int>(top);
        region_bottom = static_cast<int>(bottom);
        partial_region = top > 1 || bottom > 0;
    } else if (final == 'p' && (params.find('!') != std::string::npos || params.find('"') != std::string::npos)) {
        // A soft reset (or a conformance level, which makes one): whether lines wrap after it is
        // left unknown, and wrapping is not counted on.
        autowrap = false;
    } else if ((final == 'h' || final == 'l') && params.starts_with('?')) {
        // DECLRMM (69): left and right margins; DECAWM (7). libvterm takes the first mode only.
        const long mode = mg_proto::vterm_first_parameter(std::string_view(params).substr(1));
        if (params.find_first_not_of("0123456789:;", 1) != std::string::npos) return;
        if (mode == 69) side_margins = final == 'h';
        if (mode == 7) autowrap = final == 'h';
    }
}

bool Screen::Tracker::full_screen(int rows) const {
    if (side_margins || double_lines) return false;
    if (!partial_region) return true;
    return region_top <= 1 && (region_bottom == 0 || region_bottom >= rows);
}

Screen::Screen(std::uint16_t rows, std::uint16_t cols)
    : input_(std::max<int>(cols, 1)), rows_(std::max<int>(rows, 1)), cols_(std::max<int>(cols, 1)) {
    vt_ = mg_proto::new_vterm(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    // Answers to the program's queries would land here; the clients give those, so they are
    // dropped, and only mark that the program asked.
    vterm_output_set_callback(vt_, &Screen::on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks cb{};
        cb.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            return Screen::on_termprop(static_cast<int>(prop), value, user);
        };
        return cb;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

Screen::~Screen() { vterm_free(vt_); }

int Screen::on_termprop(int prop, void* value, void* user) {
    auto* self = static_cast<Screen*>(user);
    const auto& v = *static_cast<VTermValue*>(value);
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_ = v.boolean != 0;
    self->look_.take(static_cast<VTermProp>(prop), v);
    return 1;
}

void Screen::on_output(const char* bytes, std::size_t len, void* user) {
    auto* self = static_cast<Screen*>(user);
    if (self->capturing_)
        self->captured_.append(bytes, len);
    else
        self->queried_ = true;
}

void Screen::feed(std::span<const std::uint8_t> bytes) {
    // Characters cut short are mended, queries the emulator must not see go and glyphs too wide
    // for the screen are kept apart, first; any of them may be cut between two reads.
    input_.take(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), pending_);
    if (pending_.size() >= pending_limit) flush();
}

void Screen::parse(const char* bytes, std::size_t n) const {
    if (n > 0) vterm_input_write(vt_, bytes, n);
}

// Parses what was taken in. A plain run is shortened at a place with at least the screen's rows
// of downward moves from it on and one fewer before it (from the run's start): a move is a line
// feed, or a wrap of a line wider than the screen. The place is right after a CR LF, or a wrap
// at a whole width from a carriage return. The moves before it bring the cursor to the bottom
// row wherever it stood, and the ones from it on scroll in a fresh row for every row of the
// screen, so the part before it (plain text, which changes no mode) shows nowhere. Only with the
// scroll region being the whole screen, outside any escape sequence.
//
// The emulator then draws the rest from the top row of an erased screen, where it scrolls only
// for what is more than a screenful. Where that would come out otherwise (see `draws_from_top`),
// the cursor goes to the bottom row instead, and the rest scrolls there as the whole run would.
void Screen::flush() const {
    if (pending_.empty()) return;
    // Taken by a swap and handed back empty, so the buffer keeps its room for the next batch.
    std::string bytes;
    bytes.swap(pending_);
    static constexpr std::string_view from_top = "\x1b[2J\x1b[H";
    const std::string to_bottom = "\x1b[" + std::to_string(rows_) + ";1H";
    std::size_t fed = 0; // bytes before this went to the emulator (or were stood in for)
    std::size_t no_lines_until = 0; // a run of lines that could not be shortened ends here
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (i >= no_lines_until && tracker_.state == Tracker::State::ground && tracker_.utf8_needed == 0 &&
            (b >= 0x80 || (b == 0x1b && sgr_length(bytes, i) > 0))) {
            const std::size_t end = line_run_end(bytes, i);
            if (shorten_lines(bytes, i, end, fed)) {
                // What of the run the tracker sees: UTF-8 and the colour sequences.
                for (; i < end; ++i) {
                    const std::size_t n = bytes[i] == 0x1b ? sgr_length(bytes, i) : 0;
                    for (std::size_t k = 0; k < n; ++k) tracker_.take(static_cast<std::uint8_t>(bytes[i + k]));
                    if (n > 0) i += n - 1;
                    else if (!plain(static_cast<std::uint8_t>(bytes[i]))) tracker_.take(static_cast<std::uint8_t>(bytes[i]));
                }
                continue;
            }
            no_lines_until = end;
        }
        if (tracker_.state != Tracker::State::ground || !plain(b)) {
            tracker_.take(b);
            ++i;
            continue;
        }
        // A plain run from i to end.
        const std::size_t end = plain_end(bytes, i);
        // In a single column the cursor never moves on a carriage return, and libvterm ends a
        // pending wrap only when the cursor moves: the counts below do not hold there.
        if (cols_ > 1 && tracker_.full_screen(rows_) && tracker_.utf8_needed == 0) {
            const Cut cut = shortening(bytes.data() + i, bytes.data() + end);
            // The run's last character stays in what the emulator reads: a repeat (REP) after
            // the run repeats it, and one with no character before it loops for ever.
            if (cut.at > 0 && prints_a_character(bytes.data() + i + cut.at, bytes.data() + end)) {
                parse(bytes.data() + fed, i - fed);
                const char* rest = bytes.data() + i + cut.at;
                if (draws_from_top(rest, bytes.data() + end)) {
                    parse(from_top.data(), from_top.size());
                } else {
                    parse(to_bottom.data(), to_bottom.size());
                    // At a wrap the first row of the rest is one scrolled in.
                    if (cut.wrap) parse("\n", 1);
                }
                fed = i + cut.at;
            }
        }
        i = end; // plain bytes leave the tracker in the ground state
    }
    parse(bytes.data() + fed, bytes.size() - fed);
    if (pending_.empty()) {
        bytes.clear();
        pending_.swap(bytes);
    }
}

// A run of lines [i, end) with colours or UTF-8 in them (see `line_run_end`), each line ended by
// CR LF. Once the cursor is on the bottom row at the start of a line, every line feed scrolls the
// whole screen; instead the screen scrolls once by as many rows as the run has line feeds, and
// the lines are drawn that many rows higher, where they move down rather than scroll. A line
// that wraps moves once more, which scrolls at the bottom row either way, so each row comes out
// where it would have. When that is a screenful or more, the lines that scroll off entirely are
// left out (their colours still set the pen) and the rest is drawn from the top row of an erased
// screen. Only the text is the same: the blanks of rows drawn so may carry another background
// colour than they would have, which no read shows. False when the run is not such (the caller
// parses it as it is); true when the run was taken, `fed` past what was handed to the emulator
// or stood in for.
bool Screen::shorten_lines(const std::string& bytes, std::size_t i, std::size_t end, std::size_t& fed) const {
    const auto rows = static_cast<std::size_t>(rows_);
    // In a single column a carriage return leaves a wrap pending.
    if (cols_ < 2 || !tracker_.full_screen(rows_)) return false;
    // The line feeds, each where no character is left half written before its carriage return.
    std::vector<std::size_t> feeds;
    int needed = 0;
    for (std::size_t k = i; k < end; ++k) {
        const auto b = static_cast<std::uint8_t>(bytes[k]);
        if (b >= 0xc0) {
            needed = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : 1;
        } else if (b >= 0x80) {
            if (needed > 0) --needed;
        } else if (b == '\n') {
            if (k == i || bytes[k - 1] != '\r' || needed != 0) return false;
            feeds.push_back(k + 1);
        } else if (b == 0x1b) {
            k += sgr_length(bytes, k) - 1;
        }
    }
    if (feeds.size() < 3) return false;
    // The emulator reads up to the first line's end (the output is parted only at the start of a
    // line: a mark parted from its character comes out otherwise); from there it takes the line
    // feeds that bring the cursor to the bottom row, and from the last of them the run is
    // shortened. Past this point the run is the caller's no more, shortened or not.
    parse(bytes.data() + fed, feeds[0] - fed);
    fed = feeds[0];
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    const std::size_t row = static_cast<std::size_t>(std::clamp(pos.row, 0, rows_ - 1));
    const std::size_t bottom = row + 1 < rows ? rows - 1 - row : 0; // of `feeds`
    if (feeds.size() < bottom + 3) return true;
    const std::size_t from = feeds[bottom];
    const std::size_t moves = feeds.size() - 1 - bottom;
    if (moves < rows) {
        parse(bytes.data() + fed, from - fed);
        const std::string up = "\x1b[" + std::to_string(moves) + "S\x1b[" + std::to_string(rows - moves) + ";1H";
        parse(up.data(), up.size());
        fed = from;
        return true;
    }
    // The lines after `from` that scroll off, and the screenful that stays less its last row.
    const std::size_t at = feeds[feeds.size() - rows];
    // The run's last character stays in what the emulator reads: a repeat (REP) after the run
    // repeats it.
    bool prints = false;
    for (std::size_t k = at; k < end && !prints; ++k) {
        const auto b = static_cast<std::uint8_t>(bytes[k]);
        if (b == 0x1b) k += sgr_length(bytes, k) - 1;
        else prints = b > 0x20 && b != 0x7f;
    }
    if (!prints) return true;
    parse(bytes.data() + fed, from - fed);
    std::string pen;
    for (std::size_t k = from; k < at; ++k)
        if (bytes[k] == 0x1b) {
            const std::size_t n = sgr_length(bytes, k);
            pen.append(bytes, k, n);
            k += n - 1;
        }
    pen += "\x1b[2J\x1b[H";
    parse(pen.data(), pen.size());
    fed = at;
    return true;
}

// Where a plain run [run, end) may be cut (an offset into it, 0 for nowhere). Both counts stop
// once they have enough: a run costs a screenful of rows from each end, however long.
Screen::Cut Screen::shortening(const char* run, const char* end) const {
    const auto rows = static_cast<std::size_t>(rows_);
    const auto cols = static_cast<std::size_t>(cols_);
    const bool wrapping = tracker_.autowrap;
    const auto wrapped = [&](const char* from, const char* to) { return wrapping ? wraps(from, to, cols) : 0; };
    // From the end back: the last place with enough moves from it on. `after` counts the moves
    // from the end of the stretch being looked at.
    Cut cut;
    std::size_t after = 0;
    for (const char* k = end; k > run;) {
        const auto* lf = static_cast<const char*>(memrchr(run, '\n', static_cast<std::size_t>(k - run)));
        const char* line = lf ? lf + 1 : run;
        // The line's stretches between carriage returns, from its end back.
        for (const char* e = k; e >= line;) {
            const auto* cr = e > line ? static_cast<const char*>(memrchr(line, '\r', static_cast<std::size_t>(e - line))) : nullptr;
            const char* s = cr ? cr + 1 : line;
            const std::size_t w = wrapping && e > s ? static_cast<std::size_t>(e - s - 1) / cols : 0;
            // Its wraps come at whole widths from its start, if that is known to be column 0.
            const bool known = cr || (lf && lf > run && lf[-1] == '\r');
            if (known && w > 0 && after + w >= rows) {
                // The last of them with enough moves from it on, its own among them.
                const std::size_t n = std::min(w, after + w + 1 - rows);
                cut = {static_cast<std::size_t>(s - run) + n * cols, true};
                break;
            }
            after += w;
            if (!cr) break;
            e = cr;
        }
        if (cut.at > 0) break;
        if (!lf) return {};
        if (after >= rows && lf > run && lf[-1] == '\r') {
            cut = {static_cast<std::size_t>(line - run), false};
            break;
        }
        ++after;
        k = lf;
    }
    if (cut.at == 0) return {};
    // Enough before it: the cursor is on the bottom row when it comes there.
    const char* at = run + cut.at;
    std::size_t before = 0;
    for (const char* k = run; before + 1 < rows;) {
        const auto* lf = static_cast<const char*>(std::memchr(k, '\n', static_cast<std::size_t>(at - k)));
        before += wrapped(k, lf ? lf : at);
        if (!lf) break;
        ++before;
        k = lf + 1;
    }
    return before + 1 >= rows ? cut : Cut{};
}

// Whether the rest of a run, from column 0 of a fresh row, comes out the same drawn from the top
// row of an erased screen as scrolling at the bottom row. Its first moves go down there instead
// of scrolling, which differs in one thing: a wrap still pending at a line feed stays when the
// line feed scrolls, and is dropped when it moves down. Autowrap is taken to be on: with it off no
// wrap is ever pending, and then this only errs towards scrolling.
bool Screen::draws_from_top(const char* from, const char* end) const {
    const auto rows = static_cast<std::size_t>(rows_);
    const auto cols = static_cast<std::size_t>(cols_);
    std::size_t moves = 0, col = 0;
    bool pending = false; // the cursor is on the last column, the wrap still to come
    for (const char* p = from; p < end && moves + 1 < rows; ++p) {
        if (*p == '\r') {
            col = 0;
            pending = false;
        } else if (*p == '\n') {
            if (pending) return false;
            ++moves;
        } else {
            if (pending) {
                ++moves;
                col = 0;
                pending = false;
            }
            if (col + 1 >= cols) pending = true;
            else ++col;
        }
    }
    return true;
}

void Screen::resize(std::uint16_t rows, std::uint16_t cols) {
    // What came before was written for the old size.
    flush();
    const int new_rows = std::max<int>(rows, 1), new_cols = std::max<int>(cols, 1);
    const bool smaller = new_rows < rows_ || new_cols < cols_;
    rows_ = new_rows;
    cols_ = new_cols;
    vterm_set_size(vt_, rows_, cols_);
    input_.set_columns(cols_);
    if (!smaller) return;
    mg_proto::settle_smaller(vterm_obtain_state(vt_), rows_, cols_, look_, tracker_.side_margins,
                             [this](const char* b, std::size_t n) { parse(b, n); });
    // The parser is out of any sequence now, and the margins are the whole screen.
    input_.engine_settled();
    tracker_.state = Tracker::State::ground;
    tracker_.params.clear();
    tracker_.params_cut = false;
    tracker_.partial_region = false;
}

bool Screen::application_cursor() {
    flush();
    // libvterm keeps the mode to itself; the bytes it would send for the Up key tell it.
    capturing_ = true;
    captured_.clear();
    vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE);
    capturing_ = false;
    return captured_.size() >= 2 && captured_[1] == 'O';
}

std::string Screen::text() const {
    flush();
    int rows = 0, cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(rows));
    std::vector<char> buffer(static_cast<std::size_t>(cols) * 4 * VTERM_MAX_CHARS_PER_CELL + 1);
    for (int row = 0; row < rows; ++row) {
        VTermRect rect{row, row + 1, 0, cols};
        auto n = vterm_screen_get_text(screen_, buffer.data(), buffer.size(), rect);
        auto line = mg_proto::shown_text(std::string_view(buffer.data(), std::min(n, buffer.size())));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace mgd::terminals
