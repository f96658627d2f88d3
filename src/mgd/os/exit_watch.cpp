#include "mgd/os/exit_watch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "mgd/os/process.hpp"

namespace mgd::os::exit_watch {

namespace {

enum class WatchOp : std::int32_t {
    AddGroup = 1,
    RemoveGroup,
    AddSession,
    RemoveSession,
    AddToolSession,
    RemoveToolSession,
    ToolStarting,
    ToolStarted
};

// One datagram each: a sequenced packet socket keeps them whole and in order, and every one the
// daemon sent is read before the end of the socket.
struct WatchMessage {
    WatchOp op;
    std::int32_t pid; // a token, for a starting tool
};

std::atomic<int> watch_daemon_end{-1};

void tell_watcher(WatchOp op, std::int32_t pid) {
    int fd = watch_daemon_end.load(std::memory_order_acquire);
    if (fd < 0 || pid == 0)
        return;
    WatchMessage m{op, pid};
    // A watcher that is gone can do nothing more; the daemon goes on without it.
    while (::send(fd, &m, sizeof m, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

void end_watched(const std::set<pid_t>& groups, const std::set<pid_t>& sessions, const std::set<pid_t>& tools,
                 std::chrono::milliseconds grace) {
    for (pid_t leader : sessions)
        process::kill_session(leader);
    process::stop_groups(std::vector<pid_t>(groups.begin(), groups.end()), grace, tools);
}

// Keeps only the socket and the null device on the standard descriptors: a pipe the daemon's
// own parent reads (the app's, a test's) must end with the daemon, not with the watcher.
void keep_only_watch_socket(int socket) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        for (int fd = 0; fd < 3; ++fd)
            if (fd != null)
                ::dup2(null, fd);
        if (null > 2)
            ::close(null);
    }
    for (int fd = 3; fd < socket; ++fd)
        ::close(fd);
    if (::close_range(static_cast<unsigned>(socket) + 1, ~0U, 0) != 0) {
        long max = ::sysconf(_SC_OPEN_MAX);
        for (int fd = socket + 1; fd < max; ++fd)
            ::close(fd);
    }
}

[[noreturn]] void run_watcher(int socket, std::chrono::milliseconds grace) {
    // What reaches the daemon's process group from a terminal (Ctrl+C, a hang-up) is for the
    // daemon; the watcher ends when the daemon does.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGUSR1, SIGUSR2})
        ::signal(s, SIG_IGN);
    ::prctl(PR_SET_NAME, "mgd-exit-watch", 0, 0, 0);
    keep_only_watch_socket(socket);
    std::set<pid_t> groups, sessions, tools;
    std::set<std::int32_t> starting;
    for (;;) {
        WatchMessage m{};
        ssize_t n = ::recv(socket, &m, sizeof m, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof m))
            break;
        switch (m.op) {
        case WatchOp::AddGroup: groups.insert(m.pid); break;
        case WatchOp::RemoveGroup: groups.erase(m.pid); break;
        case WatchOp::AddSession: sessions.insert(m.pid); break;
        case WatchOp::RemoveSession: sessions.erase(m.pid); break;
        case WatchOp::AddToolSession: tools.insert(m.pid); break;
        case WatchOp::RemoveToolSession: tools.erase(m.pid); break;
        case WatchOp::ToolStarting: starting.insert(m.pid); break;
        case WatchOp::ToolStarted: starting.erase(m.pid); break;
        }
    }
    // Tools and agents the daemon started but had not named yet when it died: a tool in a
    // session of its own, an agent in a group of its own in the daemon's session.
    if (!starting.empty()) {
        std::set<std::string> entries;
        for (std::int32_t token : starting)
            entries.insert(tool_start_entry(static_cast<std::uint32_t>(token)));
        const pid_t own_session = ::getsid(0), own_group = ::getpgrp();
        for (auto [session, group] : process::carrying(entries)) {
            if (session > 1 && session != own_session)
                tools.insert(session);
            else if (group > 1 && group != own_group)
                groups.insert(group);
        }
    }
    end_watched(groups, sessions, tools, grace);
    ::_exit(0);
}

} // namespace

void start(std::chrono::milliseconds grace) {
    if (watch_daemon_end.load() >= 0)
        return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::system_error(errno, std::generic_category(), "starting the exit watch");
    pid_t pid = ::fork();
    if (pid < 0) {
        int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::system_error(error, std::generic_category(), "starting the exit watch");
    }
    if (pid == 0) {
        ::close(ends[0]);
        run_watcher(ends[1], grace);
    }
    ::close(ends[1]);
    watch_daemon_end.store(ends[0], std::memory_order_release);
}

void add_group(pid_t group) {
    if (group > 0) tell_watcher(WatchOp::AddGroup, group);
}
void remove_group(pid_t group) {
    if (group > 0) tell_watcher(WatchOp::RemoveGroup, group);
}
void add_session(pid_t leader) {
    if (leader > 0) tell_watcher(WatchOp::AddSession, leader);
}
void remove_session(pid_t leader) {
    if (leader > 0) tell_watcher(WatchOp::RemoveSession, leader);
}
void add_tool_session(pid_t leader) {
    if (leader > 0) tell_watcher(WatchOp::AddToolSession, leader);
}
void remove_tool_session(pid_t leader) {
    if (leader > 0) tell_watcher(WatchOp::RemoveToolSession, leader);
}
void tool_starting(std::uint32_t token) { tell_watcher(WatchOp::ToolStarting, static_cast<std::int32_t>(token)); }
void tool_started(std::uint32_t token) { tell_watcher(WatchOp::ToolStarted, static_cast<std::int32_t>(token)); }

std::string tool_start_entry(std::uint32_t token) {
    char text[32];
    std::snprintf(text, sizeof text, "MGD_TOOL_START=%08x", token);
    return text;
}

} // namespace mgd::os::exit_watch
