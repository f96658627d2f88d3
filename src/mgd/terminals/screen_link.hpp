#pragma once
// What the daemon and a terminal's screen process say to each other, beyond the link both
// programs share (`mg/terminal_host/link.hpp`: output, output from the history fed to a screen
// being rebuilt, resizes, resets): reads, and the screen process's answers, each in order, with
// the state after everything sent before it.

#include <cstdint>
#include <string_view>

#include "mg/terminal_host/child.hpp"
#include "mg/terminal_host/link.hpp"
#include "mg/terminal_host/server.hpp"

namespace mgd::terminals::screen_link {

namespace shared = mg::terminal_host::link;

// A screen process: the daemon started again with this hidden first argument.
inline constexpr mg::terminal_host::Child child{"--mgd-screen-process", "--test-faults", "MG_TEST_SCREEN_FAULTS", "mgd-screen"};

enum class Kind : std::uint8_t {
    read = shared::own_kinds, // id, whether the text is wanted
    answer,                   // (from the screen) id, alternate, application cursor, text present, the text
};
constexpr std::uint8_t code(Kind kind) noexcept { return static_cast<std::uint8_t>(kind); }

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

// Output that makes a screen process crash, for the tests of what a crash costs; the screen looks
// for them only when started with the faults argument, which the daemon gives it only while its
// own environment has `faults_variable` set to 1.
namespace test_faults {
inline constexpr const char* faults_variable = child.faults_variable;
// Crashes as it is fed, not when the screen is rebuilt from the history that holds it.
inline constexpr std::string_view crash = "\x1b]mgd-test;crash\x07";
// Crashes each time it is fed, in a rebuild too.
inline constexpr std::string_view crash_always = "\x1b]mgd-test;crash-always\x07";
// Crashes at the next read after it, when fed as output.
inline constexpr std::string_view crash_on_read = "\x1b]mgd-test;crash-on-read\x07";
inline constexpr mg::terminal_host::Faults markers{crash, crash_always, crash_on_read};
} // namespace test_faults

} // namespace mgd::terminals::screen_link
