#pragma once
// Agent processes: started with posix_spawn in a process group of their own, their standard
// streams piped to Asio descriptors, stopped group-wide (SIGTERM, then SIGKILL after a grace
// period) when their owner lets go, and reaped without blocking the io_context.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

namespace mgd::agents {

using Variables = std::vector<std::pair<std::string, std::string>>;

// The environment a process starts from, before its own variables are added.
enum class Inherit {
    Daemon,     // the daemon's environment less its secrets (os::environment::child_environment)
    Restricted, // only the few allow-listed variables (os::environment::restricted_environment)
};

struct ProcessSpec {
    // Absolute, relative with a folder part, or a bare name searched on the child's PATH.
    std::filesystem::path command;
    std::vector<std::string> args;
    // Added over the inherited variables; a later entry of the same name wins.
    Variables env;
    Inherit inherit = Inherit::Daemon;
    // None: the daemon's own working folder.
    std::optional<std::filesystem::path> cwd;
};

// The inherited variables with `added` applied in order: NAME=VALUE texts, each name once, in
// the order of first appearance.
std::vector<std::string> environment_block(const Variables& inherited, const Variables& added);

// Where a command runs from: `command` itself when it holds a '/', else the first executable
// file of that name in the folders of `path`; none when there is none.
std::optional<std::filesystem::path> resolve_command(const std::filesystem::path& command, const std::string& path);

struct ExitStatus {
    int code = 0;   // the exit status, when `signal` is 0
    int signal = 0; // the signal that ended the process, else 0

    // "exited with status 3" or "was killed by signal 9".
    std::string text() const;
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

class Process {
public:
    static constexpr std::chrono::milliseconds default_grace{3000};

    // Starts the process. Throws std::system_error naming the command when it cannot start.
    Process(boost::asio::any_io_executor executor, const ProcessSpec& spec,
            std::chrono::milliseconds grace = default_grace);
    // Stops the process group as terminate() does.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The child's pid, which is also its process group's id.
    pid_t pid() const noexcept { return pid_; }

    boost::asio::posix::stream_descriptor& input() { return stdin_; }
    boost::asio::posix::stream_descriptor& output() { return stdout_; }
    boost::asio::posix::stream_descriptor& errors() { return stderr_; }

    // SIGTERM to the whole group now and SIGKILL to what is left of it after the grace period.
    // Only the first call acts.
    void terminate();

    // Waits until the child has ended and was reaped; any number of waiters.
    boost::asio::awaitable<ExitStatus> wait();
    std::optional<ExitStatus> exit_status() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    pid_t pid_ = -1;
    boost::asio::posix::stream_descriptor stdin_;
    boost::asio::posix::stream_descriptor stdout_;
    boost::asio::posix::stream_descriptor stderr_;
};

} // namespace mgd::agents
