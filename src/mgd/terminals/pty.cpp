/*
 * Starts a program on a new pseudo-terminal and tells the caller whether it really started. spawn
 * builds the argument and environment arrays, forks, then blocks on a close-on-exec pipe: the
 * child writes a stage and errno there if chdir or execve fails, while a successful exec closes
 * the pipe and the parent reads end of file. The returned Child carries the master descriptor that
 * resize, foreground_group and reads_raw work on.
 */
#include "mgd/terminals/pty.hpp"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace mgd::terminals::pty {

namespace {

// errno is copied before write can change it. _exit keeps the forked copy from running the
// parent's exit handlers or flushing its buffered output.
[[noreturn]] void child_fail(int report, int stage) {
    int msg[2] = {stage, errno};
    [[maybe_unused]] auto n = ::write(report, msg, sizeof msg);
    ::_exit(127);
}

// Closes descriptors from first up but spares keep: with first 3 and keep 7 it closes 3 to 6, then
// 8 and up.
void close_from(int first, int keep) {
    // close_range is one call; the fall-back loop only runs on kernels without it.
    if (keep >= first) {
        if (keep > first && ::close_range(static_cast<unsigned>(first), static_cast<unsigned>(keep - 1), 0) != 0)
            for (int fd = first; fd < keep; ++fd) ::close(fd);
        first = keep + 1;
    }
    if (::close_range(static_cast<unsigned>(first), ~0U, 0) != 0) {
        long max = ::sysconf(_SC_OPEN_MAX);
        for (int fd = first; fd < max; ++fd) ::close(fd);
    }
}

} // namespace

std::vector<std::pair<std::string, std::string>> shell_environment(
    std::vector<std::pair<std::string, std::string>> base, const std::vector<std::pair<std::string, std::string>>& extra) {
    // Replaces the value in place where the name exists, else appends, so a TERM in extra wins
    // over the one set here.
    auto put = [&base](const std::string& name, const std::string& value) {
        for (auto& [n, v] : base)
            if (n == name) {
                v = value;
                return;
            }
        base.emplace_back(name, value);
    };
    put("TERM", "xterm-256color");
    put("COLORTERM", "truecolor");
    for (const auto& [n, v] : extra) put(n, v);
    return base;
}

Child spawn(const Command& command, std::uint16_t rows, std::uint16_t cols) {
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<std::string> argv_text{command.program};
    argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    // These pointers reach into argv_text, which must not change or go away before execve.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (const auto& [n, v] : command.env) env_text.push_back(n + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string cwd = command.cwd.string();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "opening the PTY");
    os::UniqueFd report_read(report[0]), report_write(report[1]);

    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "opening the PTY");
    if (pid == 0) {
        // A blocked mask and ignored signals would survive execve and reach the new program.
        sigset_t all;
        ::sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
            ::signal(s, SIG_DFL);
        close_from(3, report[1]);
        if (::chdir(cwd.c_str()) != 0)
            child_fail(report[1], 1);
        ::execve(argv[0], argv.data(), envp.data());
        child_fail(report[1], 2);
    }
    Child child{os::UniqueFd(master), pid};
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // The parent's own write end has to go first, or the read below would never see end of file.
    report_write.close();
    int msg[2] = {0, 0};
    ssize_t n;
    while ((n = ::read(report_read.get(), msg, sizeof msg)) < 0 && errno == EINTR) {
    }
    // A whole message means the child failed and is exiting; waitpid reaps it so no zombie is left
    // behind the throw.
    if (n == static_cast<ssize_t>(sizeof msg)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (msg[0] == 1)
            throw std::runtime_error("cannot enter " + cwd + ": " + std::strerror(msg[1]));
        throw std::runtime_error("cannot start " + command.program + ": " + std::strerror(msg[1]));
    }
    return child;
}

void resize(int master, std::uint16_t rows, std::uint16_t cols) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    if (::ioctl(master, TIOCSWINSZ, &size) != 0)
        throw std::system_error(errno, std::generic_category(), "resizing the PTY");
}

pid_t foreground_group(int master) { return ::tcgetpgrp(master); }

bool reads_raw(int master) {
    termios mode{};
    if (::tcgetattr(master, &mode) != 0)
        return false;
    // Both bits must be clear: a password prompt with ECHO off but ICANON on is not raw.
    return (mode.c_lflag & (ICANON | ECHO)) == 0;
}

} // namespace mgd::terminals::pty
