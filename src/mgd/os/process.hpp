#pragma once
// Starting child processes. Every child the daemon starts goes through `start`: it begins with
// only its three standard descriptors open, default signal handling, and the daemon's
// environment less its secrets unless it is given one of its own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <signal.h>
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

// The processes that still run (zombies left out) in each of `sessions`, found in /proc: Linux
// signals a process group, never a session, and a program's child may have moved to a group of
// its own. Only a session whose id is held (by its unreaped leader, or a member) is named safely.
std::map<pid_t, std::vector<pid_t>> session_members(const std::set<pid_t>& sessions);
// `signal` to every running process of each session; how many were signalled.
std::size_t signal_sessions(const std::set<pid_t>& sessions, int signal);
// SIGKILL to every process of each session, until none is left. Blocks.
void kill_sessions(const std::set<pid_t>& sessions);

// Where the processes run whose environment holds an entry that starts with `prefix`: their
// sessions other than the caller's, and the process groups other than the caller's within it.
struct CarrierPlaces {
    std::set<pid_t> groups, sessions;
};
CarrierPlaces where_carriers_run(const std::string& prefix);
// Ends every process that carries this daemon start's entry, wherever it went (one that called
// setsid is out of reach of its agent's group): stop_groups on where they run. Blocks.
void stop_carriers(std::chrono::milliseconds grace);

// A program about to start: the entry its environment carries, and every process it starts
// inherits, by which the stop and the exit watch find what the lists cannot name (a process that
// moved to a session of its own, a program the daemon died before listing).
struct Starting {
    std::uint32_t token = 0;
    std::string entry;
};
Starting starting();
// Tests hold the thread that started the program this names (its file name, in
// $MG_TEST_HOLD_TOOL_START) between the start and the listing, to kill the daemon there.
void hold_after_start(const std::string& program);

// SIGTERM to every process group and every process of each session, then SIGKILL to what is
// left of them once `grace` has passed (sooner when all are gone). Blocks.
void stop_groups(std::vector<pid_t> groups, std::chrono::milliseconds grace, std::set<pid_t> sessions = {});

// Process groups that must not outlive the daemon: its own exit ends them (stop_all), and the
// exit watch does when the daemon dies first.
class GroupList {
public:
    // The group led by the program of `starting`, started as `group` (0: it did not start).
    void add(pid_t group, const Starting& starting);
    // Before the group's leader is reaped, so that its id cannot have gone to another process.
    void remove(pid_t group);
    // stop_groups on every listed group; the list is empty then. Blocks.
    void stop_all(std::chrono::milliseconds grace);

private:
    std::mutex mutex_;
    std::set<pid_t> groups_;
};

// Sessions that must not outlive the daemon, each led by a program the daemon started with
// `own_session`: its own exit ends every process in them (stop_all), and the exit watch does
// when the daemon dies first. A session stays listed, its ended leader unreaped so that the id
// stays the session's, while a child of the program still runs in it; the list then reaps the
// leader once the session is empty (checked as sessions come and go) or at stop_all.
// What starting a program on a list throws once its stop began: the daemon is ending, and a
// program started now would be ended at whatever moment its signal met it.
struct Stopping : std::runtime_error {
    Stopping() : std::runtime_error("the host is stopping") {}
};

class SessionList {
public:
    // A program about to start on the list: the entry its environment carries, by which the exit
    // watch finds its session should the daemon die between the start and add().
    using Starting = process::Starting;
    static Starting starting() { return process::starting(); }
    // The program of `starting` started as `leader` (pid 0: it did not start).
    void add(pid_t leader, const Starting& starting);
    // The leader has ended and what its runner waited on is done: it is reaped here, now or once
    // its session is empty. Its status must have been read (waitid with WNOWAIT).
    void release(pid_t leader);
    // Stops every listed session (stop_groups); leaders released meanwhile are reaped after. A
    // leader added from then on is stopped as it comes, in add(), with the same grace.
    void stop_all(std::chrono::milliseconds grace);
    // Whether a stop has begun: the daemon is ending; no program starts on the list (Stopping),
    // and one whose start the stop met is cut as it runs.
    bool stopping();
    // Listed sessions, their leaders running or not.
    std::size_t size();

private:
    // Reaps the released leaders whose sessions are empty. Called under the lock.
    void sweep();
    static void reap_now(pid_t leader);

    std::mutex mutex_;
    std::set<pid_t> running_;
    std::set<pid_t> released_;
    int stopping_ = 0;
    // Set by the first stop, for good: the daemon is ending.
    std::optional<std::chrono::milliseconds> stop_grace_;
};

// The programs the daemon runs to their end (git, the `unity` tool, forge tools, the emoji
// picker's program, the login check): a stop ends them and whatever they started in their
// sessions, so that what waits on them ends, and none outlives it.
SessionList& tool_sessions();

// SIGKILL to every process of the session `leader` leads (a shell, its jobs and the commands it
// started, whatever process group they moved to). Processes already gone are no error.
void kill_session(pid_t leader);

// A status as waitpid gives it, from waitid's report of an ended child.
int wait_status(const siginfo_t& info);

} // namespace mgd::os::process
