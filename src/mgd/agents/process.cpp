/*
 * Starts an agent program in its own process group, connects its three standard streams to pipes
 * and records how it ended. The constructor builds the environment, finds the program on the
 * child's PATH, launches it and detaches a thread that waits for it. That thread puts the status
 * into a Reaped record, which wait polls and exit_status reads, both under its mutex. terminate,
 * which the destructor also calls, sends the group SIGTERM and, after the grace period, SIGKILL.
 */
#include "mgd/agents/process.hpp"
#include "mgd/agents/process_groups.hpp"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/os/env.hpp"
#include "mgd/os/process.hpp"

namespace mgd::agents {

namespace asio = boost::asio;
namespace fs = std::filesystem;

// A later value replaces an earlier one but keeps its place: PATH=/a inherited and PATH=/b added
// give a single PATH=/b where the first stood.
std::vector<std::string> environment_block(const Variables& inherited, const Variables& added) {
    std::vector<std::pair<std::string, std::string>> merged;
    auto put = [&](const std::string& name, const std::string& value) {
        for (auto& [n, v] : merged)
            if (n == name) {
                v = value;
                return;
            }
        merged.emplace_back(name, value);
    };
    for (const auto& [n, v] : inherited)
        put(n, v);
    for (const auto& [n, v] : added)
        put(n, v);
    std::vector<std::string> out;
    out.reserve(merged.size());
    for (auto& [n, v] : merged)
        out.push_back(n + "=" + v);
    return out;
}

std::optional<fs::path> resolve_command(const fs::path& command, const std::string& path) {
    if (command.empty())
        return std::nullopt;
    // A command with a slash is returned as it stands, without a check that it exists; only bare
    // names are looked up.
    if (command.native().find('/') != std::string::npos)
        return command;
    std::size_t start = 0;
    // The <= lets the loop reach an empty last entry. For "/bin:" of size 5 the first entry ends
    // at 4, start becomes 5, and the second entry is the working folder.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        // An empty entry is the working folder, as for execvp.
        fs::path dir = end == start ? fs::path(".") : fs::path(path.substr(start, end - start));
        fs::path candidate = dir / command;
        struct stat st{};
        // Folders can carry the execute bit too, so access alone would accept a folder of that
        // name.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::string ExitStatus::text() const {
    // The waiting thread sets only one of the two fields, so the signal is tested first and the
    // code counts only without one.
    if (signal != 0)
        return "was killed by signal " + std::to_string(signal);
    return "exited with status " + std::to_string(code);
}

// What the thread that waits for the child shares with the process. It holds nothing of Asio:
// the thread may outlive the io_context, so it only records the status, and waiters look.
struct Reaped {
    pid_t pid = -1;
    mutable std::mutex mutex;
    std::optional<ExitStatus> status;
};

struct Process::State {
    asio::any_io_executor executor;
    pid_t pid = -1;
    std::chrono::milliseconds grace;
    // Lets only the first terminate send signals; the destructor calls it again after an explicit
    // call.
    std::once_flag terminated;
    std::shared_ptr<Reaped> reaped = std::make_shared<Reaped>();
};

namespace {

// Writing to the pipe of an agent that is gone must fail with EPIPE, not end the daemon.
void ignore_broken_pipes() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Owns both ends until they are taken: the destructor closes what is left, also when the launch
// throws. An end that was taken or closed is -1, so no descriptor is closed twice.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Without O_CLOEXEC another child started meanwhile would inherit these ends, and its copy
        // of a write end would keep the reader from seeing end of file.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int take_read() { return std::exchange(read, -1); }
    int take_write() { return std::exchange(write, -1); }
    void close_read() {
        if (read >= 0)
            ::close(std::exchange(read, -1));
    }
    void close_write() {
        if (write >= 0)
            ::close(std::exchange(write, -1));
    }
};

} // namespace

Process::Process(asio::any_io_executor executor, const ProcessSpec& spec, std::chrono::milliseconds grace)
    : state_(std::make_shared<State>()), stdin_(executor), stdout_(executor), stderr_(executor) {
    ignore_broken_pipes();
    state_->executor = executor;
    state_->grace = grace;

    auto block = environment_block(spec.inherit == Inherit::Restricted ? os::environment::restricted_environment()
                                                                       : os::environment::child_environment(),
                                   spec.env);
    // The lookup uses the PATH the child will get, not the daemon's own. Without such an entry the
    // string stays empty, which resolve_command reads as the working folder.
    std::string child_path;
    for (const auto& e : block)
        if (e.starts_with("PATH="))
            child_path = e.substr(5);
    auto program = resolve_command(spec.command, child_path);
    if (!program)
        throw std::system_error(ENOENT, std::generic_category(), spec.command.string());

    Pipe in, out, err;
    os::process::Launch launch;
    launch.program = program->string();
    // The child sees the command as the caller wrote it in argv[0], while program holds the
    // resolved path.
    launch.argv.push_back(spec.command.string());
    launch.argv.insert(launch.argv.end(), spec.args.begin(), spec.args.end());
    launch.environment = std::move(block);
    launch.cwd = spec.cwd;
    launch.in = in.read;
    launch.out = out.write;
    launch.err = err.write;
    // Its own process group, so that stopping it reaches everything it started.
    launch.own_group = true;
    // Taken before the launch because its entry must be in the child's environment. add gets it
    // back with the pid, or with 0 when the start threw.
    auto starting = process_groups::starting();
    launch.environment->push_back(starting.entry);
    pid_t pid = 0;
    try {
        pid = os::process::start(launch);
    } catch (...) {
        process_groups::add(0, starting);
        throw;
    }
    os::process::hold_after_start(launch.program);
    process_groups::add(pid, starting);
    pid_ = pid;
    state_->pid = pid;
    state_->reaped->pid = pid;
    // The child has its own copies by now. A write end kept open here would stop reads of its
    // output from ever reaching end of file, and a kept read end would stop writes to a dead child
    // from failing.
    in.close_read();
    out.close_write();
    err.close_write();
    // std::thread throws when no thread can be made. No destructor runs for a constructor that
    // throws, so the handler kills the group and reaps the child itself.
    try {
        // One thread per child waits for it, so that no wait ever blocks the io_context.
        std::thread([state = state_->reaped] {
            int raw = 0;
            pid_t r = -1;
            do
                r = ::waitpid(state->pid, &raw, 0);
            while (r < 0 && errno == EINTR);
            // A waitpid failure other than EINTR is recorded as code -1, so that wait still ends.
            ExitStatus status;
            if (r < 0)
                status.code = -1;
            else if (WIFSIGNALED(raw))
                status.signal = WTERMSIG(raw);
            else
                status.code = WEXITSTATUS(raw);
            std::lock_guard lock(state->mutex);
            state->status = status;
        }).detach();
    } catch (...) {
        ::kill(-pid, SIGKILL);
        process_groups::remove(pid);
        int raw = 0;
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        throw;
    }
    // The take calls leave -1 in the pipes, so their destructors do not close what the streams now
    // own.
    stdin_.assign(in.take_write());
    stdout_.assign(out.take_read());
    stderr_.assign(err.take_read());
}

Process::~Process() { terminate(); }

void Process::terminate() {
    auto state = state_;
    std::call_once(state->terminated, [&] {
        // The negative id addresses the whole process group. ESRCH means nobody is left in it, so
        // no timer is needed.
        if (::kill(-state->pid, SIGTERM) != 0 && errno == ESRCH) {
            process_groups::remove(state->pid);
            return;
        }
        // Whatever ignores SIGTERM is killed after the grace period; the timer outlives us. A
        // daemon that exits first ends the group itself (process_groups::stop_all).
        auto timer = std::make_shared<asio::steady_timer>(state->executor, state->grace);
        // The handler owns the timer and copies the pid, so it needs nothing of the Process.
        timer->async_wait([timer, pid = state->pid](const boost::system::error_code& ec) {
            if (ec)
                return;
            ::kill(-pid, SIGKILL);
            process_groups::remove(pid);
        });
    });
}

namespace {
asio::awaitable<ExitStatus> wait_for(std::shared_ptr<Reaped> reaped) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    std::chrono::milliseconds pause{2};
    for (;;) {
        {
            // The lock ends before the co_await: held across the suspension, it would keep the
            // waiting thread from storing the status.
            std::lock_guard lock(reaped->mutex);
            if (reaped->status)
                co_return *reaped->status;
        }
        timer.expires_after(pause);
        co_await timer.async_wait(asio::use_awaitable);
        // The pauses run 2, 4, 8, 16, 32 and then 50 ms, so a quick exit is noticed soon and a
        // long run costs about 20 looks a second.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}
} // namespace

// Not a coroutine itself: the wait holds the reaper's state, not the process object.
asio::awaitable<ExitStatus> Process::wait() { return wait_for(state_->reaped); }

// Never waits for the child: none means that no status has been recorded yet.
std::optional<ExitStatus> Process::exit_status() const {
    std::lock_guard lock(state_->reaped->mutex);
    return state_->reaped->status;
}

} // namespace mgd::agents
