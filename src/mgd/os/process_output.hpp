#pragma once
// Running a program to its end with both output streams captured whole (blocking: call it from
// the blocking pool, mgd::os::offload).

#include <chrono>
#include <string>
#include <vector>

#include "mgd/os/process.hpp"

namespace mgd::os::process {

struct Output {
    int status = 0; // as waitpid gives it
    std::string out;
    std::string err;
    // The limit of run_limited passed: the program and its group were killed, status is theirs.
    bool timed_out = false;
};

// Starts argv[0] (no shell) with standard input on the null device and the daemon's environment
// less its secrets; throws std::system_error when it cannot be started or waited for. Given a
// list, the program runs in a session of its own that is on that list (SessionList), and none
// starts once the list's stop began (Stopping).
Output run_captured(const std::vector<std::string>& argv, SessionList* listed = nullptr);

// Starts `launch` in a session of its own with both output streams captured, and waits for it at
// most `limit`: past it every process of the session is killed, so whatever the program started
// there goes too. The session is on `listed` (SessionList). Throws std::system_error when it
// cannot be started, Stopping once the list's stop began.
Output run_limited(Launch launch, std::chrono::milliseconds limit, SessionList* listed = &tool_sessions());

} // namespace mgd::os::process
