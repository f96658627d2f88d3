#pragma once
// A terminal's screen process: the program itself started again with a hidden first argument,
// caught by a start-up hook before the program's own start-up (`main`, static objects after the
// hook) runs. Each program puts the hook in the start-up list of every binary that links its host,
// so the program and its tests alike start their own:
//
//     [[gnu::constructor]] void hook(int argc, char** argv, char**) { serve_if_child(argc, argv, child, serve); }
//
// (glibc hands constructors the program's arguments.)

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace mg::terminal_host {

// What tells one program's screen processes apart from the other's.
struct Child {
    // The hidden first argument; then the parent's pid and, for the tests of what a crash costs,
    // `faults_argument`.
    std::string_view argument;
    std::string_view faults_argument = "--test-faults";
    // The environment variable that, set to 1, starts the screen processes with `faults_argument`.
    const char* faults_variable = nullptr;
    // The screen process's argv[0] and name.
    const char* name = nullptr;
};

// Serves a screen on standard input and ends the process when `argv` starts one; returns otherwise.
void serve_if_child(int argc, char** argv, const Child& child, int (*serve)(int fd, bool faults));

// Starts a screen process with `socket` as its standard input, in a process group of its own (out of
// the group a terminal's Ctrl+C reaches when the program runs in one), with `environment` (NAME=VALUE)
// and nothing else of the program's descriptors. Throws std::system_error when it cannot.
pid_t spawn(const Child& child, int socket, const std::vector<std::string>& environment);

// The program's environment less `secret` (NAME), for a screen process.
std::vector<std::string> environment_without(std::string_view secret);

} // namespace mg::terminal_host
