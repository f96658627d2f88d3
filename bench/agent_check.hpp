#pragma once
// The chat benchmarks' scripted agent must be able to start before a benchmark waits on its chats:
// without node, or without the agent's packages (`npm ci` in its folder), the chats never answer and
// the benchmark would wait without a word.

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace agent_check {

// The agent's exit status when it has loaded its packages and finds no script to play.
inline constexpr int no_script_status = 64;

// Whether the child `pid` exits by `deadline`; reaped then, its wait status in `status`.
inline bool exited_by(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
    const int exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (exit_fd >= 0) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{exit_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
            if (ready < 0 && errno == EINTR) continue;
            ::close(exit_fd);
            if (ready <= 0) return false;
            break;
        }
    }
    // Blocking: the child has exited (or, without a pidfd, is waited for as long as it takes).
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return true;
}

// Why `node script` cannot start the agent, or "" when it can: the agent is run with no script,
// so that it loads everything it needs and then stops at once.
inline std::string why_it_cannot_start(const std::string& node, const std::filesystem::path& script) {
    if (!std::filesystem::exists(script))
        return "no scripted agent at " + script.string();
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe for the agent's output";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return "the agent could not be started (fork failed)";
    }
    if (pid == 0) {
        std::freopen("/dev/null", "r", stdin);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::unsetenv("MG_TEST_AGENT_SCRIPT");
        ::execl(node.c_str(), node.c_str(), script.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "%s could not be run\n", node.c_str());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (output.size() < 4000)
            output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // A process that closed its output has not always exited yet (on a busy machine it often has
    // not): its exit is waited for, within what is left of the bound.
    int status = 0;
    if (!exited_by(pid, deadline, status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return "the agent did not stop within 30 s when started without a script";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == no_script_status)
        return "";
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return "`" + node + " " + script.string() + "` failed: " + (output.empty() ? "no output" : output);
}

// Ends the benchmark with the reason, and a non-zero status, when the agent cannot start.
inline void require_agent(const std::string& node, const std::filesystem::path& script) {
    const std::string why = why_it_cannot_start(node, script);
    if (why.empty())
        return;
    std::fprintf(stderr,
                 "The scripted test agent cannot start, so this benchmark's chats would never answer.\n%s\n"
                 "Install its packages with `npm ci --no-audit --no-fund` in %s (scripts/run does).\n",
                 why.c_str(), script.parent_path().c_str());
    std::exit(2);
}

} // namespace agent_check
