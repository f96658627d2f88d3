#pragma once
// What the app and a terminal's emulator process say to each other, beyond the link both
// programs share (`mg/terminal_host/link.hpp`: output, replays, sizes, resets): the word that the
// app took the last update; the emulator answers queries in the output (replies) at once and
// sends what changed on its screen (updates), one at a time, the next only once the app took the last.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "MGKit/Terminal/TerminalScreen.hpp"
#include "mg/terminal_host/child.hpp"
#include "mg/terminal_host/link.hpp"
#include "mg/terminal_host/server.hpp"

namespace mgkit::terminal_link {

namespace shared = mg::terminal_host::link;

// An emulator process: the app started again with this hidden first argument.
inline constexpr mg::terminal_host::Child child{"--mg-terminal-emulator", "--test-faults", "MG_TEST_TERMINAL_FAULTS", "mg-term-screen"};

// The app's own kinds, beside output, replay, resize and reset.
enum class Kind : std::uint8_t {
    taken = shared::own_kinds, // the app took the last update
    reply,                     // (from the emulator) answers to the program's queries
    update,                    // (from the emulator) what changed
};
constexpr std::uint8_t code(Kind kind) noexcept { return static_cast<std::uint8_t>(kind); }

// One row as the app keeps it: its cells and the hyperlinks over them.
struct Row {
    struct Link {
        int first = 0;
        int last = 0;
        QString uri;
    };
    std::vector<TerminalCell> cells;
    std::vector<Link> links;
};

struct Update {
    bool fresh = false;         // the first since a reset: the app's scrollback starts over
    std::uint64_t parsed = 0;   // output bytes read since the reset
    int rows = 1;
    int cols = 1;
    TerminalScreen::Pos cursor;
    bool cursorVisible = true;
    bool altScreen = false;
    bool mouse = false;
    std::optional<std::uint32_t> modes; // unknown while the output stopped inside a sequence
    std::uint32_t bells = 0;
    QString title;
    std::vector<Row> pushed;    // lines that scrolled off, oldest first
    int firstDamaged = -1;      // the first row of `damaged`
    std::vector<Row> damaged;
};

// The update's body, from the emulator's screen: `pushed` lines from the scrollback (newest
// last), the damaged rows.
std::string encodeUpdate(const Update& head, TerminalScreen& screen, int pushed, std::optional<std::pair<int, int>> damage);
// Nothing when the body is not one (the emulator is then taken for broken).
std::optional<Update> decodeUpdate(std::string_view body);

// Output that makes an emulator process crash, looked for only when it was started with the
// faults argument, which the app gives it only while its environment has `faultsVariable` set to 1.
namespace test_faults {
inline constexpr const char* faultsVariable = child.faults_variable;
// Crashes as it is fed, not when the screen is rebuilt from output that holds it.
inline constexpr std::string_view crash = "\x1b]mg-test;crash\x07";
// Crashes each time it is fed, in a rebuild too.
inline constexpr std::string_view crashAlways = "\x1b]mg-test;crash-always\x07";
inline constexpr mg::terminal_host::Faults markers{crash, crashAlways, {}};
} // namespace test_faults

} // namespace mgkit::terminal_link
