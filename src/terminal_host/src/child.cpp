/*
 * Starts the running program a second time as a screen process, and makes that second copy act as
 * one. `spawn` runs /proc/self/exe with the child's marker argument, its own pid and perhaps the
 * faults argument; `serve_if_child` finds them in the same order in the new process and hands over
 * to `serve`. The socket travels as descriptor 0, which is the one `serve` is given.
 */
#include "mg/terminal_host/child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

extern char** environ;

namespace mg::terminal_host {

// Returns only in a process that is not the child; otherwise it leaves through `_exit`, so nothing
// of the normal program after the call runs there.
void serve_if_child(int argc, char** argv, const Child& child, int (*serve)(int fd, bool faults)) {
    if (argc < 3 || argv[1] != child.argument) return;
    const long parent = std::strtol(argv[2], nullptr, 10);
    // Killed when the parent's thread that started it ends, the parent's death among that.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl took hold sends no signal any more; the changed parent
    // pid gives that away.
    if (::getppid() != parent) ::_exit(0);
    ::prctl(PR_SET_NAME, child.name, 0, 0, 0);
    const bool faults = argc > 3 && argv[3] == child.faults_argument;
    ::_exit(serve(0, faults));
}

namespace {

bool faults_wanted(const Child& child) {
    const char* v = child.faults_variable ? std::getenv(child.faults_variable) : nullptr;
    return v && std::string_view(v) == "1";
}

// The pointers lead into the strings themselves, so `texts` must outlive them and stay unchanged.
// The null at the end is how posix_spawn finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Frees both objects also when a `check` in `spawn` throws halfway.
class Attributes {
public:
    Attributes() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~Attributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The posix_spawn calls return their error instead of setting errno.
void check(int rc) {
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "screen process");
}

} // namespace

pid_t spawn(const Child& child, int socket, const std::vector<std::string>& environment) {
    std::vector<std::string> args = {child.name, std::string(child.argument), std::to_string(::getpid())};
    if (faults_wanted(child)) args.emplace_back(child.faults_argument);
    std::vector<std::string> env = environment;
    auto argv = pointers(args);
    auto envp = pointers(env);
    Attributes a;
    check(posix_spawn_file_actions_adddup2(&a.actions, socket, 0));
    // It speaks over its socket only: its host reports how it ended.
    check(posix_spawn_file_actions_addopen(&a.actions, 1, "/dev/null", O_WRONLY, 0));
    check(posix_spawn_file_actions_addopen(&a.actions, 2, "/dev/null", O_WRONLY, 0));
    // Whatever the program holds open (its sockets, files, a descriptor another thread has just
    // opened without close-on-exec) stays out of the child.
    check(posix_spawn_file_actions_addclosefrom_np(&a.actions, 3));
    // Default signal handling and no blocked signals, whatever the program's threads set up for
    // themselves.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&a.attributes, &none);
    posix_spawnattr_setsigdefault(&a.attributes, &defaults);
    // A process group of its own, so that Ctrl+C at the program's terminal does not reach the
    // child.
    posix_spawnattr_setpgroup(&a.attributes, 0);
    posix_spawnattr_setflags(&a.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    check(::posix_spawn(&pid, "/proc/self/exe", &a.actions, &a.attributes, argv.data(), envp.data()));
    return pid;
}

// Drops an entry only when the whole name matches: for "KEY", "KEY=1" goes and "KEYS=1" stays.
std::vector<std::string> environment_without(std::string_view secret) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        if (entry.size() > secret.size() && entry.starts_with(secret) && entry[secret.size()] == '=') continue;
        out.emplace_back(entry);
    }
    return out;
}

} // namespace mg::terminal_host
