/*
 * Starts helper programs with posix_spawnp and hands back the read end of a pipe on their standard
 * output. A Child made by spawn_reading holds a process and a descriptor until reap or
 * kill_and_reap releases both, so its holder must call one of them. capture runs that whole path
 * for callers that just want the text.
 */
#include "mgd/process.hpp"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "mgd/descriptors.hpp"
#include "mgd/env.hpp"

namespace mgd::process {

Child spawn_reading(const std::vector<std::string>& argv) {
    if (argv.empty())
        throw std::system_error(EINVAL, std::generic_category(), "no program");
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray write end
    // there would hold back end of file.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made by dup2 is not close-on-exec, so descriptor 1 survives into the program.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The daemon's secrets stay out of every helper's environment.
    std::vector<std::string> env_texts;
    for (auto& [name, value] : environment::child_environment())
        env_texts.push_back(name + "=" + value);
    // The pointers are taken once env_texts is complete, because a later push_back could move the
    // strings.
    std::vector<char*> env;
    for (auto& e : env_texts)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::system_error(rc, std::generic_category(), argv[0]);
    }
    return Child{pid, fds[0]};
}

void reap(Child& child) {
    // The pipe is closed before waiting: a child blocked on a full pipe then fails its write
    // instead of blocking waitpid forever.
    if (child.out >= 0) {
        ::close(child.out);
        child.out = -1;
    }
    if (child.pid > 0) {
        int status = 0;
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // With both fields at -1 a second reap does nothing, and kill_and_reap cannot signal a pid
        // the system has reused.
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
    descriptors::read_all(child.out, out);
    reap(child);
    return out;
}

} // namespace mgd::process
