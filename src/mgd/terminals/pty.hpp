#pragma once
// A shell on a pseudo-terminal: forkpty, the child's environment and descriptors, the window
// size and the foreground process group.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mgd/os/unique_fd.hpp"

namespace mgd::terminals::pty {

struct Command {
    std::string program;
    std::vector<std::string> args;
    std::filesystem::path cwd;
    std::vector<std::pair<std::string, std::string>> env; // the whole environment, in order
};

struct Child {
    os::UniqueFd master;
    pid_t pid = -1;
};

// Opens a PTY of rows by cols and starts `command` on its slave side, which becomes the child's
// controlling terminal in a session of its own. The child keeps only descriptors 0, 1 and 2 and
// default signal handling. Throws with the reason when the PTY cannot be opened or the program
// cannot start (a missing program or working folder is reported here, not as an exit).
Child spawn(const Command& command, std::uint16_t rows, std::uint16_t cols);

// TIOCSWINSZ; throws std::system_error.
void resize(int master, std::uint16_t rows, std::uint16_t cols);

// The foreground process group of the PTY; -1 when it cannot be told.
pid_t foreground_group(int master);

// The program on the PTY reads it raw: no line editing and no echo, as a program does that
// waits for a terminal's answer to its query. False when it cannot be told.
bool reads_raw(int master);

// The environment of a terminal shell: `base`, then TERM, COLORTERM and `extra` put over it.
std::vector<std::pair<std::string, std::string>> shell_environment(
    std::vector<std::pair<std::string, std::string>> base, const std::vector<std::pair<std::string, std::string>>& extra);

} // namespace mgd::terminals::pty
