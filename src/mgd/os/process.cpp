#include "mgd/os/process.hpp"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "mgd/os/descriptors.hpp"
#include "mgd/os/env.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/exit_watch.hpp"

namespace mgd::os::process {

namespace {

// Spawn settings that are freed on every path.
struct Setup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    Setup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~Setup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;
};

void check(int rc, const std::string& program) {
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(), program);
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

std::vector<std::string> child_environment_texts() {
    std::vector<std::string> out;
    for (auto& [name, value] : os::environment::child_environment())
        out.push_back(name + "=" + value);
    return out;
}

pid_t start(const Launch& launch) {
    if (launch.program.empty() || launch.argv.empty())
        throw std::system_error(EINVAL, std::generic_category(), "no program");
    Setup setup;
    auto* actions = &setup.actions;
    if (launch.cwd)
        check(posix_spawn_file_actions_addchdir_np(actions, launch.cwd->c_str()), launch.program);
    const std::pair<int, int> standard[] = {{launch.in, O_RDONLY}, {launch.out, O_WRONLY}, {launch.err, O_WRONLY}};
    for (int target = 0; target < 3; ++target) {
        auto [fd, flags] = standard[target];
        if (fd < 0)
            check(posix_spawn_file_actions_addopen(actions, target, "/dev/null", flags, 0), launch.program);
        else
            check(posix_spawn_file_actions_adddup2(actions, fd, target), launch.program);
    }
    // Whatever the daemon holds open (its listening socket, clients, the store, a descriptor
    // another thread has just opened without close-on-exec) stays out of the child.
    check(posix_spawn_file_actions_addclosefrom_np(actions, 3), launch.program);

    // Default signal handling and no blocked signals, whatever the daemon's threads have set up
    // for themselves (it ignores SIGPIPE, for one).
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, s);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    if (launch.own_session) {
        flags |= POSIX_SPAWN_SETSID;
    } else if (launch.own_group) {
        posix_spawnattr_setpgroup(&setup.attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attributes, flags);

    std::vector<std::string> argv_texts = launch.argv;
    std::vector<std::string> env_texts = launch.environment ? *launch.environment : child_environment_texts();
    auto argv = pointers(argv_texts);
    auto envp = pointers(env_texts);
    pid_t pid = -1;
    int rc = launch.program.find('/') != std::string::npos
                 ? ::posix_spawn(&pid, launch.program.c_str(), actions, &setup.attributes, argv.data(), envp.data())
                 : ::posix_spawnp(&pid, launch.program.c_str(), actions, &setup.attributes, argv.data(), envp.data());
    check(rc, launch.program);
    return pid;
}

Child spawn_reading(const std::vector<std::string>& argv) {
    if (argv.empty())
        throw std::system_error(EINVAL, std::generic_category(), "no program");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    Launch launch;
    launch.program = argv[0];
    launch.argv = argv;
    launch.out = fds[1];
    pid_t pid = -1;
    try {
        pid = start(launch);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    return Child{pid, fds[0]};
}

void reap(Child& child) {
    if (child.out >= 0) {
        ::close(child.out);
        child.out = -1;
    }
    if (child.pid > 0) {
        int status = 0;
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        child.pid = -1;
    }
}

void kill_and_reap(Child& child) {
    if (child.pid > 0)
        ::kill(child.pid, SIGKILL);
    reap(child);
}

std::optional<std::string> capture(const std::vector<std::string>& argv) {
    Child child;
    try {
        child = spawn_reading(argv);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::string out;
    // A failed read ends the output with what came before it.
    os::descriptors::read_all(child.out, out);
    reap(child);
    return out;
}

namespace {

struct ProcStatIds {
    char state = '?';
    long group = 0;
    long session = 0;
};

std::optional<ProcStatIds> proc_stat_ids(std::istream& stat) {
    // All of it (a name may hold a line feed, never a NUL); getline turns a failed read into a
    // failed stream where an iterator would throw.
    std::string text;
    if (!std::getline(stat, text, '\0'))
        return std::nullopt;
    // pid (comm) state ppid pgrp session ...; comm may hold spaces and parentheses.
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0;
    if (!(rest >> state >> ppid >> pgrp >> session) || state.empty())
        return std::nullopt;
    return ProcStatIds{state[0], pgrp, session};
}

// Calls `seen(pid, ids)` for every process in /proc whose stat can be read.
template <class Seen>
void each_proc_stat(Seen&& seen) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (auto* entry = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (!end || *end || pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        if (auto ids = proc_stat_ids(stat))
            seen(static_cast<pid_t>(pid), *ids);
    }
    ::closedir(proc);
}

bool group_has_members(pid_t g) { return ::kill(-g, 0) == 0 || errno == EPERM; }

} // namespace

std::optional<long> stat_session(std::istream& stat) {
    auto ids = proc_stat_ids(stat);
    if (!ids)
        return std::nullopt;
    return ids->session;
}

std::map<pid_t, std::vector<pid_t>> session_members(const std::set<pid_t>& sessions) {
    std::map<pid_t, std::vector<pid_t>> members;
    if (sessions.empty())
        return members;
    each_proc_stat([&](pid_t pid, const ProcStatIds& ids) {
        if (ids.state != 'Z' && ids.state != 'X' && sessions.count(static_cast<pid_t>(ids.session)))
            members[static_cast<pid_t>(ids.session)].push_back(pid);
    });
    return members;
}

std::size_t signal_sessions(const std::set<pid_t>& sessions, int signal) {
    std::size_t signalled = 0;
    for (const auto& [session, pids] : session_members(sessions))
        for (pid_t pid : pids)
            if (::kill(pid, signal) == 0)
                ++signalled;
    return signalled;
}

void stop_groups(std::vector<pid_t> groups, std::chrono::milliseconds grace, std::set<pid_t> sessions) {
    std::erase_if(groups, [](pid_t g) { return ::kill(-g, SIGTERM) != 0 && errno == ESRCH; });
    // Each pass signals the members it has not signalled yet: one may have forked meanwhile.
    std::set<pid_t> signalled;
    auto term_sessions = [&] {
        auto members = session_members(sessions);
        std::erase_if(sessions, [&](pid_t s) { return !members.count(s); });
        for (auto& [session, pids] : members)
            for (pid_t pid : pids)
                if (signalled.insert(pid).second)
                    ::kill(pid, SIGTERM);
    };
    term_sessions();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while ((!groups.empty() || !sessions.empty()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::erase_if(groups, [&](pid_t g) { return !group_has_members(g); });
        term_sessions();
    }
    for (pid_t g : groups)
        ::kill(-g, SIGKILL);
    if (!sessions.empty()) {
        std::string left;
        for (const auto& [session, pids] : session_members(sessions))
            for (pid_t pid : pids) left += (left.empty() ? "" : " ") + std::to_string(pid);
        if (!left.empty())
            logging::get("mgd::os")->info("processes left after the stop's grace are killed pids={}", left);
    }
    kill_sessions(sessions);
}

CarrierPlaces where_carriers_run(const std::string& prefix) {
    CarrierPlaces found;
    const pid_t own_session = ::getsid(0), own_group = ::getpgrp();
    each_proc_stat([&](pid_t pid, const ProcStatIds& ids) {
        if (ids.state == 'Z' || ids.state == 'X')
            return;
        std::ifstream environ("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        for (std::string entry; std::getline(environ, entry, '\0');)
            if (entry.starts_with(prefix)) {
                const auto session = static_cast<pid_t>(ids.session), group = static_cast<pid_t>(ids.group);
                if (session > 1 && session != own_session)
                    found.sessions.insert(session);
                else if (group > 1 && group != own_group)
                    found.groups.insert(group);
                return;
            }
    });
    return found;
}

void stop_carriers(std::chrono::milliseconds grace) {
    auto places = where_carriers_run(exit_watch::start_entry_prefix());
    if (places.groups.empty() && places.sessions.empty())
        return;
    logging::get("mgd::os")->info("ending what the daemon's programs left running groups={} sessions={}",
                                  places.groups.size(), places.sessions.size());
    stop_groups(std::vector<pid_t>(places.groups.begin(), places.groups.end()), grace, places.sessions);
}

void kill_sessions(const std::set<pid_t>& sessions) {
    // Until a pass finds nothing: a process may fork between the scan and its signal.
    for (int pass = 0; pass < 200 && signal_sessions(sessions, SIGKILL) > 0; ++pass)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void GroupList::add(pid_t group, const Starting&) {
    // The watch first: it ends the group should the daemon die from here on.
    exit_watch::add_group(group);
    if (group <= 0)
        return;
    std::lock_guard lock(mutex_);
    groups_.insert(group);
}

void GroupList::remove(pid_t group) {
    std::lock_guard lock(mutex_);
    groups_.erase(group);
    exit_watch::remove_group(group);
}

void GroupList::stop_all(std::chrono::milliseconds grace) {
    std::vector<pid_t> groups;
    {
        std::lock_guard lock(mutex_);
        groups.assign(groups_.begin(), groups_.end());
    }
    stop_groups(groups, grace);
    std::lock_guard lock(mutex_);
    for (pid_t g : groups_)
        exit_watch::remove_group(g);
    groups_.clear();
}

Starting starting() {
    static std::mutex mutex;
    static std::mt19937 random{std::random_device{}()};
    Starting s;
    {
        std::lock_guard lock(mutex);
        while (s.token == 0) s.token = static_cast<std::uint32_t>(random());
    }
    s.entry = exit_watch::tool_start_entry(s.token);
    return s;
}

void SessionList::add(pid_t leader, const Starting&) {
    // The watch first, before a lock or a scan. The leader's id cannot have been a released
    // one's still on the watch's list, which leaves it before it is reaped.
    exit_watch::add_tool_session(leader);
    if (leader <= 0)
        return;
    std::chrono::milliseconds grace{};
    {
        std::lock_guard lock(mutex_);
        sweep();
        running_.insert(leader);
        if (!stop_grace_)
            return;
        grace = *stop_grace_;
    }
    // Started once a stop had named its sessions (a request between two of its programs): no
    // pass of that stop ends it, and what it waits on (a filter's gate) would hold the stop. It
    // gets what they got, on its runner's own thread: SIGTERM, so that git can undo what it began,
    // then SIGKILL after the grace.
    logging::get("mgd::os")->info("a program started after the stop began is stopped pid={}", leader);
    stop_groups({}, grace, {leader});
}

void SessionList::release(pid_t leader) {
    std::lock_guard lock(mutex_);
    // While a stop runs it names these sessions, so their ids stay held until it is done.
    if (running_.erase(leader) || stopping_ > 0)
        released_.insert(leader);
    else
        reap_now(leader);
    sweep();
}

void SessionList::stop_all(std::chrono::milliseconds grace) {
    std::set<pid_t> sessions;
    {
        std::lock_guard lock(mutex_);
        ++stopping_;
        stop_grace_ = stop_grace_ ? std::min(*stop_grace_, grace) : grace;
        sessions.insert(running_.begin(), running_.end());
        sessions.insert(released_.begin(), released_.end());
    }
    stop_groups({}, grace, sessions);
    std::lock_guard lock(mutex_);
    --stopping_;
    // Those it stopped and still running are released by their runners, which find them off the
    // list. One listed since is its runner's to stop (add()) and stays on the watch until it is
    // released: the daemon may end before that stop is done.
    for (pid_t leader : sessions)
        if (running_.erase(leader))
            exit_watch::remove_tool_session(leader);
    sweep();
}

bool SessionList::stopping() {
    std::lock_guard lock(mutex_);
    return stop_grace_.has_value();
}

std::size_t SessionList::size() {
    std::lock_guard lock(mutex_);
    sweep();
    return running_.size() + released_.size();
}

void SessionList::reap_now(pid_t leader) {
    int status = 0;
    while (::waitpid(leader, &status, 0) < 0 && errno == EINTR) {
    }
}

void SessionList::sweep() {
    if (released_.empty() || stopping_ > 0)
        return;
    auto members = session_members(released_);
    for (auto it = released_.begin(); it != released_.end();) {
        if (members.count(*it)) {
            ++it;
            continue;
        }
        // Off the watch's list before the id is free for another process.
        exit_watch::remove_tool_session(*it);
        reap_now(*it);
        it = released_.erase(it);
    }
}

SessionList& tool_sessions() {
    static SessionList sessions;
    return sessions;
}

void kill_session(pid_t leader) {
    if (leader <= 0)
        return;
    ::kill(leader, SIGKILL);
    each_proc_stat([&](pid_t pid, const ProcStatIds& ids) {
        if (pid != leader && ids.session == leader)
            ::kill(pid, SIGKILL);
    });
}

int wait_status(const siginfo_t& info) {
    switch (info.si_code) {
    case CLD_EXITED: return (info.si_status & 0xff) << 8;
    case CLD_KILLED: return info.si_status & 0x7f;
    case CLD_DUMPED: return (info.si_status & 0x7f) | 0x80;
    default: return 0;
    }
}

} // namespace mgd::os::process
