#pragma once
// Running a program to its end with both output streams captured whole (blocking: call it from
// the blocking pool, mgd::os::offload).

#include <string>
#include <vector>

namespace mgd::os::process {

struct Output {
    int status = 0; // as waitpid gives it
    std::string out;
    std::string err;
};

// Starts argv[0] (no shell) with standard input on the null device and the daemon's environment
// less its secrets; throws std::system_error when it cannot be started or waited for.
Output run_captured(const std::vector<std::string>& argv);

} // namespace mgd::os::process
