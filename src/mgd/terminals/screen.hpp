#pragma once
// The daemon's own view of a terminal's screen: an xterm emulator (libvterm) fed with the raw
// output, kept to answer agents and to know the modes of the program in the terminal. It never
// answers the program's queries (clients do), but it tells when the output held one.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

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
    void resize(std::uint16_t rows, std::uint16_t cols);

    // The output fed since the last call held a query a terminal answers.
    bool take_queried() { return std::exchange(queried_, false); }

    bool alternate() const { return alternate_; }
    // DECCKM: cursor keys send ESC O instead of ESC [.
    bool application_cursor();
    // The visible grid, each row without trailing blanks, trailing empty rows dropped, "\n" between.
    std::string text() const;

private:
    static int on_termprop(int prop, void* value, void* user);
    static void on_output(const char* bytes, std::size_t len, void* user);

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool alternate_ = false;
    bool queried_ = false;
    bool capturing_ = false; // keyboard output is kept only while probing a mode
    std::string captured_;
};

} // namespace mgd::terminals
