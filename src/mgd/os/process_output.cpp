#include "mgd/os/process_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <system_error>

#include "mgd/os/process.hpp"
#include "mgd/os/unique_fd.hpp"

namespace mgd::os::process {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

[[noreturn]] void throw_errno(int code, const char* what) { throw std::system_error(code, std::generic_category(), what); }

struct Pipe {
    UniqueFd read, write;
};

Pipe make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno(errno, "pipe");
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Appends what is readable; false at end of stream.
bool drain(int fd, std::string& into) {
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < sizeof buf) return true;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        return false;
    }
}

void wait_for(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// Whether the child has ended, leaving it unreaped so that its id stays its own.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR) return false;
    }
    return info.si_pid == pid;
}

// Waits for the child to end, leaving it unreaped so that its id stays its own and its session's.
int status_of_ended(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) throw_errno(errno, "waitid");
    }
    return wait_status(info);
}

// Starts a program on `listed`, carrying the entry the exit watch can find it by before add().
// Refused once the list's stop began: a git ended just as it takes a lock of its repository's
// (a branch's, packed-refs) leaves that lock behind, refusing every later change of it.
pid_t start_listed(Launch& launch, SessionList& listed) {
    if (listed.stopping()) throw Stopping();
    auto starting = SessionList::starting();
    if (!launch.environment) launch.environment = child_environment_texts();
    launch.environment->push_back(starting.entry);
    pid_t pid = 0;
    try {
        pid = start(launch);
    } catch (...) {
        listed.add(0, starting);
        throw;
    }
    hold_after_start(launch.program);
    listed.add(pid, starting);
    return pid;
}

} // namespace

void hold_after_start(const std::string& program) {
    static const std::string held = [] {
        const char* v = std::getenv("MG_TEST_HOLD_TOOL_START");
        return std::string(v ? v : "");
    }();
    while (!held.empty() && std::filesystem::path(program).filename() == held)
        ::pause();
}

Output run_captured(const std::vector<std::string>& argv, SessionList* listed) {
    Fd out_r, out_w, err_r, err_w;
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) throw_errno(errno, "pipe");
    out_r.fd = p[0];
    out_w.fd = p[1];
    if (::pipe2(p, O_CLOEXEC) != 0) throw_errno(errno, "pipe");
    err_r.fd = p[0];
    err_w.fd = p[1];

    Launch launch;
    launch.program = argv.front();
    launch.argv = argv;
    launch.out = out_w.fd;
    launch.err = err_w.fd;
    launch.own_session = listed != nullptr;
    pid_t pid = listed ? start_listed(launch, *listed) : start(launch);
    out_w.close();
    err_w.close();

    Output output;
    pollfd fds[2] = {{out_r.fd, POLLIN, 0}, {err_r.fd, POLLIN, 0}};
    std::string* sinks[2] = {&output.out, &output.err};
    char buf[65536];
    int open = 2;
    while (open > 0) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            sinks[i]->append(buf, static_cast<std::size_t>(got));
        }
    }
    if (listed) {
        // The list reaps the leader once nothing of its session is left.
        output.status = status_of_ended(pid);
        listed->release(pid);
        return output;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw_errno(errno, "waitpid");
    }
    output.status = status;
    return output;
}

Output run_limited(Launch launch, std::chrono::milliseconds limit, SessionList* listed) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Pipe out = make_pipe();
    Pipe err = make_pipe();
    Output output;
    launch.out = out.write.get();
    launch.err = err.write.get();
    launch.own_session = true;
    pid_t pid = listed ? start_listed(launch, *listed) : start(launch);
    out.write.close();
    err.write.close();
    // The ended leader stays unreaped until its output is done: a child of it that holds the
    // output open is still in a session the list names, which a stop ends.
    auto finish = [&] {
        output.status = status_of_ended(pid);
        if (listed)
            listed->release(pid);
        else
            wait_for(pid, &output.status);
    };

    // A descriptor that becomes readable when the child exits (called directly: the C library
    // header lacks C linkage here).
    UniqueFd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    ::fcntl(out.read.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(err.read.get(), F_SETFL, O_NONBLOCK);
    bool exited = false;
    while (out.read || err.read || !exited) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            kill_sessions({pid});
            finish();
            output.timed_out = true;
            return output;
        }
        pollfd fds[3];
        nfds_t n = 0;
        int out_at = -1, err_at = -1, exit_at = -1;
        if (out.read) {
            out_at = static_cast<int>(n);
            fds[n++] = {out.read.get(), POLLIN, 0};
        }
        if (err.read) {
            err_at = static_cast<int>(n);
            fds[n++] = {err.read.get(), POLLIN, 0};
        }
        if (!exited && exit_fd) {
            exit_at = static_cast<int>(n);
            fds[n++] = {exit_fd.get(), POLLIN, 0};
        }
        // Without a process descriptor the exit is polled for now and then.
        long wait_ms = left.count();
        if (!exited && !exit_fd) wait_ms = std::min<long>(wait_ms, 50);
        int ready = ::poll(fds, n, static_cast<int>(std::min<long>(wait_ms, 60'000)));
        if (ready < 0 && errno != EINTR) throw_errno(errno, "poll");
        if (out_at >= 0 && fds[out_at].revents && !drain(out.read.get(), output.out)) out.read.close();
        if (err_at >= 0 && fds[err_at].revents && !drain(err.read.get(), output.err)) err.read.close();
        if (!exited && (!exit_fd || (exit_at >= 0 && fds[exit_at].revents)) && has_ended(pid)) exited = true;
    }
    finish();
    return output;
}

} // namespace mgd::os::process
