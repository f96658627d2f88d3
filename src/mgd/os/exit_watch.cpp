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
#include <random>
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
    RemoveToolSession
};

// One datagram each: a sequenced packet socket keeps them whole and in order, and every one the
// daemon sent is read before the end of the socket.
struct WatchMessage {
    WatchOp op;
    std::int32_t pid;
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
        }
    }
    // What the daemon's tools and agents started, wherever it went, and those it had not named
    // yet: each carries this start's entry.
    auto carriers = process::where_carriers_run(start_entry_prefix());
    groups.insert(carriers.groups.begin(), carriers.groups.end());
    tools.insert(carriers.sessions.begin(), carriers.sessions.end());
    end_watched(groups, sessions, tools, grace);
    ::_exit(0);
}

} // namespace

void start(std::chrono::milliseconds grace) {
    if (watch_daemon_end.load() >= 0)
        return;
    start_entry_prefix();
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
const std::string& start_entry_prefix() {
    static const std::string prefix = [] {
        std::random_device random;
        const auto high = static_cast<std::uint64_t>(random()) << 32 | random();
        char text[48];
        std::snprintf(text, sizeof text, "MGD_TOOL_START=%016llx-", static_cast<unsigned long long>(high));
        return std::string(text);
    }();
    return prefix;
}

std::string tool_start_entry(std::uint32_t token) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", token);
    return start_entry_prefix() + text;
}

} // namespace mgd::os::exit_watch
