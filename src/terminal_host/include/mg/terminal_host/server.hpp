#pragma once
// The screen process's side of the link: reads its host's messages from the socket, output as
// far as it came, and hands them to the screen the program keeps (`Server`'s hooks), so that a
// crash of the emulator on a program's output costs this process only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mg/terminal_host/link.hpp"

namespace mg::terminal_host {

// Output that makes a screen process crash, for the tests of what a crash costs; looked for only
// when it was started with the faults argument. Each program has markers of its own, so that a
// test of one program's crash with the other's screens running costs only the one.
struct Faults {
    // Crashes as it is fed, not when the screen is rebuilt from output that holds it.
    std::string_view crash;
    // Crashes each time it is fed, in a rebuild too.
    std::string_view crash_always;
    // Crashes at the next answer after it, when fed as output (none: empty).
    std::string_view crash_on_answer;
};

[[noreturn]] void crash_for_a_test();

// Writes all of it; false once the other side is gone.
bool write_all(int fd, std::string_view bytes);

class Server {
public:
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Until the host lets go of the socket; the process's exit status.
    int run();

protected:
    // `read_size`: the most read at once.
    Server(int fd, bool faults, const Faults& markers, std::size_t read_size);
    virtual ~Server() = default;

    // Output, as far as it came; `seeding()` tells whether it is a rebuild's.
    virtual void output(const char* bytes, std::size_t n) = 0;
    virtual void resize(int rows, int cols) = 0;
    // A new, empty screen.
    virtual void reset(int rows, int cols) = 0;
    // A message of the program's own kinds, whole; false when the host sent what it never sends.
    virtual bool control(std::uint8_t kind, std::string_view body) = 0;
    // How long to wait for the socket (-1: until it has something); then `after_wait` runs,
    // false when the host is gone.
    virtual int wait_ms() { return -1; }
    virtual bool after_wait() { return true; }

    bool seeding() const noexcept { return seeding_; }
    // Fed the crash-on-answer marker since the last reset.
    bool crash_due() const noexcept { return crash_due_; }

    const int fd_;

private:
    bool take(const char* data, std::size_t have, std::size_t& pos);
    void look_for_faults(const char* bytes, std::size_t n);

    const bool faults_;
    const Faults markers_;
    const std::size_t read_size_;
    std::size_t output_left_ = 0; // of the output message being read
    bool seeding_ = false;
    std::string tail_;
    bool crash_due_ = false;
};

} // namespace mg::terminal_host
