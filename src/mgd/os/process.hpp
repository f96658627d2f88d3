#pragma once
// Starting child processes. Every child the daemon starts goes through `start`: it begins with
// only its three standard descriptors open, default signal handling, and the daemon's
// environment less its secrets unless it is given one of its own.

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mgd::os::process {

struct Launch {
    // A path, or a bare name looked up on the daemon's PATH.
    std::string program;
    // The whole argument list, argv[0] included.
    std::vector<std::string> argv;
    // NAME=VALUE texts; none: os::environment::child_environment().
    std::optional<std::vector<std::string>> environment;
    std::optional<std::filesystem::path> cwd;
    // Descriptors for the child's standard input, output and error; -1 is the null device.
    int in = -1;
    int out = -1;
    int err = -1;
    // A process group of its own, whose id is the child's pid, so that it can be stopped with
    // everything it starts.
    bool own_group = false;
    // A session of its own (and so a group of its own) without a controlling terminal: a
    // program that would ask on a terminal fails at once instead of stopping in the background.
    bool own_session = false;
};

// Starts the child. Throws std::system_error naming the program when it cannot start.
pid_t start(const Launch& launch);

// The daemon's environment less its secrets, as NAME=VALUE texts.
std::vector<std::string> child_environment_texts();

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

// The session id in a /proc/<pid>/stat stream; none when it cannot be read, as when the process
// ended after the file was opened (the read then fails with ESRCH).
std::optional<long> stat_session(std::istream& stat);

// SIGTERM to every process group, then SIGKILL to each that still has a member once `grace` has
// passed (sooner when all are gone). Blocks.
void stop_groups(std::vector<pid_t> groups, std::chrono::milliseconds grace);

// Process groups that must not outlive the daemon: its own exit ends them (stop_all), and the
// exit watch does when the daemon dies first.
class GroupList {
public:
    void add(pid_t group);
    // Before the group's leader is reaped, so that its id cannot have gone to another process.
    void remove(pid_t group);
    // stop_groups on every listed group; the list is empty then. Blocks.
    void stop_all(std::chrono::milliseconds grace);

private:
    std::mutex mutex_;
    std::set<pid_t> groups_;
};

// The programs the daemon runs to their end (git, the `unity` tool, forge tools, the emoji
// picker's program): a stop ends them so that what waits on them ends, and none outlives it.
GroupList& tool_groups();

// SIGKILL to every process of the session `leader` leads (a shell, its jobs and the commands it
// started, whatever process group they moved to). Processes already gone are no error.
void kill_session(pid_t leader);

} // namespace mgd::os::process
