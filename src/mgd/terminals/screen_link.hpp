#pragma once
// What the daemon and a terminal's screen process say to each other over their socket: each
// message a header and its body. The daemon sends output, resizes, resets and reads; the screen
// process answers each read, in order, with the state after everything sent before it.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mgd::terminals::screen_link {

// The hidden first argument that starts a program as a screen process (`serve`), then the
// daemon's pid and the flags below.
inline constexpr std::string_view argument = "--mgd-screen-process";
inline constexpr std::string_view faults_argument = "--test-faults";

enum class Kind : std::uint8_t {
    feed = 1,   // program output
    seed,       // output from the history, fed to a screen being rebuilt
    resize,     // rows, cols
    reset,      // rows, cols: a new, empty screen
    read,       // id, whether the text is wanted
    answer,     // (from the screen) id, alternate, application cursor, text present, the text
};

struct Header {
    Kind kind;
    std::uint8_t pad[3] = {};
    std::uint32_t size = 0; // of the body
};
static_assert(sizeof(Header) == 8);

struct Size {
    std::uint16_t rows = 1;
    std::uint16_t cols = 1;
};

struct Read {
    std::uint64_t id = 0;
    std::uint8_t text = 0;
    std::uint8_t pad[7] = {};
};
static_assert(sizeof(Read) == 16);

struct Answer {
    std::uint64_t id = 0;
    std::uint8_t alternate = 0;
    std::uint8_t application_cursor = 0;
    std::uint8_t has_text = 0;
    std::uint8_t pad[5] = {};
    // The text follows.
};
static_assert(sizeof(Answer) == 16);

// A message of a fixed body, whole.
template <class Body>
std::string message(Kind kind, const Body& body) {
    std::string out(sizeof(Header) + sizeof(Body), '\0');
    Header h{kind};
    h.size = sizeof(Body);
    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + sizeof h, &body, sizeof body);
    return out;
}

inline Header header(Kind kind, std::size_t size) {
    Header h{kind};
    h.size = static_cast<std::uint32_t>(size);
    return h;
}

// Output that makes a screen process crash, for the tests of what a crash costs; the screen looks
// for them only when started with `faults_argument`, which the daemon gives it only while its own
// environment has `faults_variable` set to 1.
namespace test_faults {
inline constexpr const char* faults_variable = "MG_TEST_SCREEN_FAULTS";
// Crashes as it is fed, not when the screen is rebuilt from the history that holds it.
inline constexpr std::string_view crash = "\x1b]mgd-test;crash\x07";
// Crashes each time it is fed, in a rebuild too.
inline constexpr std::string_view crash_always = "\x1b]mgd-test;crash-always\x07";
// Crashes at the next read after it, when fed as output.
inline constexpr std::string_view crash_on_read = "\x1b]mgd-test;crash-on-read\x07";
} // namespace test_faults

} // namespace mgd::terminals::screen_link
