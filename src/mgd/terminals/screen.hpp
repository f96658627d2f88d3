#pragma once
// The daemon's own view of a terminal's screen: an xterm emulator (libvterm) fed with the raw
// output, kept to answer agents and to know the modes of the program in the terminal. It never
// answers the program's queries (clients do), but it tells when the output held one. The
// queries no client answers (DECRQSS, DECRQM) are taken out before the emulator sees them.
//
// Output is taken in as it comes and parsed when the screen or a mode is next read (or when
// much has gathered). A long run of plain lines (printable ASCII and CR LF, as `cat` of a log
// gives) that scrolls off entirely before anything else happens is not drawn line by line: the
// emulator moves every row of its grid for each scrolled line, and such lines end up nowhere.
// They are left out, and the run's last screenful is drawn on an erased screen (or from the
// bottom row, scrolling every earlier row away), so the grid and the modes come out as if every
// line had been drawn. Lines with colours and UTF-8 in them, as most programs print, are each a
// scroll of the whole grid too, whose cost grows with the screen's size: a run of them scrolls
// the grid once, and what would scroll off is left out as well.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "mg_proto/terminal_engine.hpp"
#include "mg_proto/vterm_feed.hpp"

struct VTerm;
struct VTermScreen;

namespace mgd::terminals {

class Screen {
public:
    // At least 1 by 1; no scrollback of its own.
    Screen(std::uint16_t rows, std::uint16_t cols);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Partial UTF-8 and escape sequences carry over to the next call.
    void feed(std::span<const std::uint8_t> bytes);
    // A smaller screen ends a sequence left unfinished, and sets the margins to the whole screen
    // (`mg_proto::settle_smaller`).
    void resize(std::uint16_t rows, std::uint16_t cols);

    // The output fed since the last call held a query a terminal answers; parses what is taken in.
    bool take_queried() {
        flush();
        return std::exchange(queried_, false);
    }

    bool alternate() const {
        flush();
        return alternate_;
    }
    // DECCKM: cursor keys send ESC O instead of ESC [.
    bool application_cursor();
    // The visible grid, each row without trailing blanks, trailing empty rows dropped, "\n" between.
    std::string text() const;

    // Output taken in but not parsed yet (for tests).
    std::size_t pending() const { return pending_.size(); }

private:
    // What of the byte stream the shortening needs: where escape sequences start and end, and
    // whether the scroll region is the whole screen.
    struct Tracker {
        enum class State : std::uint8_t { ground, escape, csi, string, string_escape };
        State state = State::ground;
        std::string params;      // of the control sequence being read
        bool params_cut = false;  // it had more than are kept
        bool intermediate = false; // the escape being read has intermediates
        bool partial_region = false; // a top and bottom margin were set
        int region_top = 0, region_bottom = 0;
        bool side_margins = false; // left and right margins are in use
        bool autowrap = true;      // known to be on: a line wider than the screen goes on below
        bool hash = false;         // the escape being read has a '#' among its intermediates
        bool double_lines = false; // a line of double width or height was asked for since a reset (or a mode not known)
        int utf8_needed = 0;
        void take(std::uint8_t byte);
        void after_escape(std::uint8_t byte);
        void finish(std::uint8_t final);
        bool full_screen(int rows) const;
    };

    // Where a plain run is cut, and whether there a wide line wraps rather than a line begins.
    struct Cut {
        std::size_t at = 0;
        bool wrap = false;
    };

    void flush() const;
    Cut shortening(const char* run, const char* end) const;
    bool draws_from_top(const char* from, const char* end) const;
    bool shorten_lines(const std::string& bytes, std::size_t i, std::size_t end, std::size_t& fed) const;
    void parse(const char* bytes, std::size_t n) const;
    static int on_termprop(int prop, void* value, void* user);
    static void on_output(const char* bytes, std::size_t len, void* user);

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool alternate_ = false;
    mg_proto::VtermCursorLook look_;
    bool queried_ = false;
    bool capturing_ = false; // keyboard output is kept only while probing a mode
    std::string captured_;
    mg_proto::VtermFeed input_;
    mutable std::string pending_;
    mutable Tracker tracker_;
    int rows_ = 1;
    int cols_ = 1;
};

} // namespace mgd::terminals
