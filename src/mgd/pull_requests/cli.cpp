/*
 * Runs a command-line program under a deadline and returns its standard output as text.
 * run_cli_blocking starts the child with one pipe for each output stream, then loops in poll over
 * both pipes and the child's exit, draining bytes as they arrive, until both streams have ended
 * and the child is reaped. A failed start, an unsuccessful exit and a time-out all become
 * exceptions. run_cli hands the same blocking call to the offload pool for use from coroutines.
 */
#include "mgd/pull_requests/cli.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "mgd/git/runner.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/process.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/text/text.hpp"

namespace mgd::pull_requests {

namespace asio = boost::asio;

namespace {

using Fd = os::UniqueFd;

struct Pipe {
    Fd read, write;
};

Pipe make_pipe() {
    int fds[2];
    // Close-on-exec keeps these ends out of other children: a write end inherited elsewhere would
    // hold back the end of the stream.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Appends what is readable; false at end of stream.
bool drain(int fd, std::string& into) {
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
            // A short read took all there was, so the call ends here; a full buffer may have left
            // more behind, so the loop reads again.
            if (static_cast<std::size_t>(n) < sizeof buf)
                return true;
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        // On a non-blocking pipe this means empty for now, not ended, so the caller must keep the
        // descriptor open.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        return false;
    }
}

// A signal can interrupt waitpid; without the retry the child would stay unreaped and `status`
// unset.
void wait_for(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::string run_cli_blocking(const std::string& program, const std::filesystem::path& directory,
                             const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    // The limit covers the whole run, the start included, and the steady clock ignores changes of
    // the wall clock.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Pipe out = make_pipe();
    Pipe err = make_pipe();

    os::process::Launch launch;
    launch.program = program;
    launch.argv.push_back(program);
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    launch.cwd = directory;
    launch.out = out.write.get();
    launch.err = err.write.get();
    // A group of its own, so a time-out also ends what the tool started.
    launch.own_group = true;
    pid_t pid = -1;
    try {
        pid = os::process::start(launch);
    } catch (const std::system_error& e) {
        throw std::runtime_error("cannot run " + program + ": " + e.code().message());
    }
    // The parent's copies of the write ends must go, or the pipes would never report their end and
    // the loop would run into the deadline.
    out.write.close();
    err.write.close();

    // A descriptor that becomes readable when the child exits (called directly: the C library
    // header lacks C linkage here).
    Fd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    ::fcntl(out.read.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(err.read.get(), F_SETFL, O_NONBLOCK);
    std::string stdout_bytes, stderr_bytes;
    bool exited = false;
    int status = 0;
    // The exit alone does not end the loop, as output may still sit in the pipes. A descendant
    // that keeps a write end open therefore holds the call until the deadline.
    while (out.read || err.read || !exited) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(-pid, SIGKILL);
            // A child not yet reaped is waited for after the kill, so no zombie remains.
            if (!exited) {
                ::kill(pid, SIGKILL);
                wait_for(pid, &status);
            }
            throw std::runtime_error(program + " timed out after " + std::to_string(limit.count()) + " ms");
        }
        pollfd fds[3];
        nfds_t n = 0;
        // Positions shift as streams end, so they are set anew in each round; -1 means not polled
        // this time.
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
        if (!exited && !exit_fd)
            wait_ms = std::min<long>(wait_ms, 50);
        int ready = ::poll(fds, n, static_cast<int>(std::min<long>(wait_ms, 60'000)));
        if (ready < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "poll");
        // Any event counts, not just POLLIN: a hang-up without data must reach drain too, which
        // then reads the end and lets the pipe be closed.
        if (out_at >= 0 && fds[out_at].revents && !drain(out.read.get(), stdout_bytes))
            out.read.close();
        if (err_at >= 0 && fds[err_at].revents && !drain(err.read.get(), stderr_bytes))
            err.read.close();
        if (!exited && (!exit_fd || (exit_at >= 0 && fds[exit_at].revents))) {
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid)
                exited = true;
        }
    }

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(program + " failed: " + git::trim(text::utf8_lossy(stderr_bytes)));
    return text::utf8_lossy(stdout_bytes);
}

asio::awaitable<std::string> run_cli(std::string program, std::filesystem::path directory,
                                     std::vector<std::string> arguments, std::chrono::milliseconds limit) {
    auto task = [program = std::move(program), directory = std::move(directory), arguments = std::move(arguments),
                 limit] { return run_cli_blocking(program, directory, arguments, limit); };
    co_return co_await os::offload::run(std::move(task));
}

} // namespace mgd::pull_requests
