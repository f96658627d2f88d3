/*
 * Spawns the daemon with a controlled environment and tracks the child until it is reaped. Both
 * the blocking wait and the running check can reap it; whichever does so swaps the live pid for a
 * saved exit status, and later signals then do nothing. The readiness helpers poll that check
 * together with the pairing file in the data folder, so a daemon that dies early ends the polling.
 */
#pragma once
// The real mgd binary as a child process with its output in files, for end-to-end tests.

#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "mg_proto/json.hpp"
#include "mgd/tests/support/beside_program.hpp"
#include "mgd/tests/support/temp_dir.hpp"

extern char** environ;

namespace mgd::testing {

// The options that make a daemon serve on a free loopback port without a relay.
inline const std::vector<std::string> serve_args{"--listen", "127.0.0.1:0", "--relay-url", "off"};

// One mgd process: MG_DATA is `data`, MG_HOST_NAME "test-host"; `env` adds or replaces
// variables ("NAME=value"). Killed outright when still running at destruction.
class MgdProcess {
public:
    // The logs folder must exist already, since opening the files does not create it. A failed
    // spawn does not throw; started() tells.
    MgdProcess(const std::filesystem::path& data, std::vector<std::string> args, const std::filesystem::path& logs,
               std::string name, std::vector<std::string> env = {})
        : data_(data), out_(logs / (name + ".out")), err_(logs / (name + ".err")) {
        // The key keeps its "=", so "MG_DATA=" does not match a longer name such as "MG_DATA_X=".
        // MG_LOG is dropped and not set again, so the child has it only if env gives it.
        auto overridden = [&](std::string_view entry) {
            auto key = entry.substr(0, entry.find('=') + 1);
            if (key == "MG_DATA=" || key == "MG_LOG=" || key == "MG_HOST_NAME=" || key == "SHELL=")
                return true;
            for (const auto& e : env)
                if (std::string_view(e).substr(0, e.find('=') + 1) == key)
                    return true;
            return false;
        };
        std::vector<std::string> env_strings;
        for (char** e = environ; *e; ++e)
            if (!overridden(*e))
                env_strings.emplace_back(*e);
        env_strings.push_back("MG_DATA=" + data.string());
        env_strings.push_back("MG_HOST_NAME=test-host");
        if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("SHELL=", 0) == 0; }))
            env_strings.push_back("SHELL=/bin/sh");
        for (auto& e : env)
            env_strings.push_back(std::move(e));
        // These pointers reach into the strings, so the list must be complete first: a later
        // push_back could move them.
        std::vector<char*> envp;
        for (auto& s : env_strings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        args.insert(args.begin(), MGD_BINARY);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns the error instead of setting errno, and the pid is unspecified after
        // a failure.
        if (posix_spawn(&pid_, MGD_BINARY, &fa, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~MgdProcess() {
        // Reaping after the kill leaves no zombie and makes sure that the process is gone when the
        // destructor returns.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    // A copy would kill and reap the same pid a second time.
    MgdProcess(const MgdProcess&) = delete;
    MgdProcess& operator=(const MgdProcess&) = delete;

    // Stays true after the child has ended, because reaping stores a status of zero or more.
    bool started() const { return pid_ > 0 || status_ >= 0; }
    // The exit status, or 128 + signal.
    int wait() {
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            // Cleared so that no later signal hits a reused pid; further calls return the saved
            // status. An exit with 3 gives 3, a SIGKILL 128 + 9 = 137.
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }
    void signal(int sig) {
        if (pid_ > 0)
            ::kill(pid_, sig);
    }
    bool running() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        // With WNOHANG, zero means that the child has not ended. Any other result is taken as its
        // end.
        if (::waitpid(pid_, &status, WNOHANG) == 0)
            return true;
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // -1 once the child is reaped, so take it while the process runs.
    pid_t pid() const { return pid_; }
    const std::filesystem::path& data() const { return data_; }
    std::string out() const { return slurp(out_); }
    std::string err() const { return slurp(err_); }

private:
    std::filesystem::path data_;
    pid_t pid_ = -1;
    int status_ = -1;
    std::filesystem::path out_, err_;
};

// Waits until the daemon has written its pairing file with its own pid (it then listens), or has
// ended; false in the second case.
inline bool wait_until_serving(MgdProcess& d, const std::filesystem::path& data) {
    // Compared with the file's pid, so a pairing file left by an earlier daemon in the same folder
    // does not count.
    const auto pid = d.pid();
    // There is no time limit: a daemon that runs without writing its pid keeps this waiting.
    for (;;) {
        if (!d.running())
            return false;
        auto text = slurp(data / "local-pairing.json");
        if (text.find("\"pid\"") != std::string::npos) {
            // The file may be read half written; a parse error just means another try after the
            // pause.
            try {
                auto v = mg_proto::json::parse(text);
                if (auto* p = v.find("pid"); p && p->is_number() && p->as_uint() == std::uint64_t(pid))
                    return true;
            } catch (const std::exception&) {
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline bool wait_until_serving(MgdProcess& d) { return wait_until_serving(d, d.data()); }

} // namespace mgd::testing
