#pragma once
// Starting helper programs with their standard output captured.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mgd::process {

// A started child: its pid and the read end of its standard output.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Starts argv[0] (looked up on PATH) with standard input and error on /dev/null and standard
// output piped. Throws std::system_error when it cannot be started.
Child spawn_reading(const std::vector<std::string>& argv);

// Kills (SIGKILL) and reaps a child; closes its pipe.
void kill_and_reap(Child& child);
// Waits for the child; its exit status is not examined. Closes its pipe.
void reap(Child& child);

// Runs a program to its end and gives its standard output; none when it cannot be started.
std::optional<std::string> capture(const std::vector<std::string>& argv);

} // namespace mgd::process
