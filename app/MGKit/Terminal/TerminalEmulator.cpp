#include "MGKit/Terminal/TerminalEmulator.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <QLoggingCategory>

#include "MGKit/Terminal/TerminalProcess.hpp"

extern char** environ;

namespace mgkit {

Q_LOGGING_CATEGORY(lcTerminalEmulator, "orvel.mossy.gecko.terminal", QtInfoMsg)

namespace {

namespace link = terminal_link;
using EmulatorClock = std::chrono::steady_clock;

// A process that takes nothing and sends nothing for this long while output waits for it is
// stuck, and is ended (a screen of hostile output on a loaded machine can take seconds).
constexpr auto stuckAfter = std::chrono::seconds(10);
constexpr int stuckCheckMs = 250;
// The largest update: every line of the scrollback and a screen of 1000 by 500 cells.
constexpr std::size_t updateLimit = 256 * 1024 * 1024;
constexpr std::size_t writesAtOnce = 64;

// Started again as a terminal's emulator, the app serves it and ends before its own start-up
// (`main`, the Qt application) runs: the hook sits in the start-up list of every program that
// links the emulator's host, so the app and the tests alike start their own. (glibc hands
// constructors the program's arguments.)
[[gnu::constructor]] void terminalEmulatorHook(int argc, char** argv, char**) {
    if (argc < 3 || argv[1] != link::argument) return;
    const long parent = std::strtol(argv[2], nullptr, 10);
    // Killed when the app's thread that started it ends, the app's death among that.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    ::prctl(PR_SET_NAME, "mg-term-screen", 0, 0, 0);
    const bool faults = argc > 3 && argv[3] == link::faultsArgument;
    ::_exit(terminal_process::serve(0, faults));
}

bool faultsWanted() {
    const char* v = std::getenv(link::test_faults::faultsVariable);
    return v && std::string_view(v) == "1";
}

std::string headOf(link::Kind kind, std::size_t size) {
    link::Header h{kind};
    h.size = std::uint32_t(size);
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

} // namespace

TerminalEmulator::TerminalEmulator(int rows, int cols, std::function<void()> ready)
    : ready_(std::move(ready)), rows_(std::max(rows, 1)), cols_(std::max(cols, 1)),
      bell_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TerminalEmulator::~TerminalEmulator() {
    stop();
    if (bell_ >= 0) ::close(bell_);
}

void TerminalEmulator::start() {
    std::lock_guard lock(mutex_);
    if (started_ || stopping_ || bell_ < 0) return;
    try {
        thread_ = std::thread([this] { run(); });
        started_ = true;
    } catch (const std::system_error& e) {
        qCWarning(lcTerminalEmulator, "terminal emulator not started: %s", e.what());
    }
}

void TerminalEmulator::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    std::lock_guard lock(stopMutex_);
    if (thread_.joinable()) thread_.join();
}

void TerminalEmulator::wake() {
    if (bell_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(bell_, &one, sizeof one);
}

void TerminalEmulator::queueLocked(Message m) {
    queuedOutput_ += m.output;
    queue_.push_back(std::move(m));
    if (sleeping_) {
        sleeping_ = false;
        wake();
    }
}

void TerminalEmulator::feed(const QByteArray& bytes, bool replaying) {
    if (bytes.isEmpty()) return;
    std::lock_guard lock(mutex_);
    if (replaying) {
        history_.clear();
        historySize_ = 0;
    }
    history_.push_back(bytes);
    ++historyPushed_;
    historySize_ += std::size_t(bytes.size());
    while (historySize_ > historyLimit && history_.size() > 1) {
        historySize_ -= std::size_t(history_.front().size());
        history_.pop_front();
    }
    fed_ += std::size_t(bytes.size());
    if (behind_ || stopping_) return; // the rebuild takes it from the history
    if (queuedOutput_ + std::size_t(bytes.size()) > behindLimit) {
        behind_ = true;
        if (sleeping_) {
            sleeping_ = false;
            wake();
        }
        return;
    }
    queueLocked(Message{headOf(replaying ? link::Kind::replay : link::Kind::output, std::size_t(bytes.size())), bytes,
                        std::size_t(bytes.size())});
}

void TerminalEmulator::resize(int rows, int cols) {
    std::lock_guard lock(mutex_);
    rows_ = std::max(rows, 1);
    cols_ = std::max(cols, 1);
    if (!behind_ && !stopping_) queueLocked(Message{link::sizeMessage(link::Kind::resize, rows_, cols_), {}, 0});
}

TerminalEmulator::Taken TerminalEmulator::take() {
    std::lock_guard lock(mutex_);
    woken_ = false;
    Taken out = std::exchange(taken_, {});
    if (!out.updates.empty() && !behind_ && !stopping_) queueLocked(Message{link::message(link::Kind::taken, {}), {}, 0});
    return out;
}

std::uint64_t TerminalEmulator::fedSinceReset() const {
    std::lock_guard lock(mutex_);
    return fed_;
}

std::uint64_t TerminalEmulator::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::uint64_t TerminalEmulator::crashes() const {
    std::lock_guard lock(mutex_);
    return crashes_;
}

void TerminalEmulator::renew(Renewal how) {
    std::lock_guard lock(mutex_);
    if (how == Renewal::none) {
        // The first process: what was fed before it started follows its screen's size.
        queue_.push_front(Message{link::sizeMessage(link::Kind::reset, rows_, cols_), {}, 0});
        return;
    }
    // What the process has half read stays whole; nothing else of the old stream goes.
    std::optional<Message> inFlight;
    if (written_ > 0 && !queue_.empty()) inFlight = std::move(queue_.front());
    queue_.clear();
    queuedOutput_ = 0;
    if (inFlight) queue_.push_back(std::move(*inFlight));
    else written_ = 0;
    behind_ = false;
    taken_.updates.clear();
    queueLocked(Message{link::sizeMessage(link::Kind::reset, rows_, cols_), {}, 0});
    if (how == Renewal::fresh) {
        // What the failed rebuild read goes; output that came while it ran is still to show.
        while (!history_.empty() && historyPushed_ - history_.size() < rebuildUpTo_) {
            historySize_ -= std::size_t(history_.front().size());
            history_.pop_front();
        }
        history_.push_front(QByteArray(resetNote.data(), qsizetype(resetNote.size())) + "\r\n");
        historySize_ += std::size_t(history_.front().size());
        ++historyPushed_;
        rebuildUpTo_ = 0;
        for (const auto& chunk : history_)
            queueLocked(Message{headOf(link::Kind::output, std::size_t(chunk.size())), chunk, std::size_t(chunk.size())});
        rebuilding_ = false;
    } else {
        for (const auto& chunk : history_)
            queueLocked(Message{headOf(link::Kind::replay, std::size_t(chunk.size())), chunk, std::size_t(chunk.size())});
        rebuildSize_ = historySize_;
        rebuildUpTo_ = historyPushed_;
        rebuilding_ = true;
    }
    fed_ = historySize_;
}

bool TerminalEmulator::launch() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        qCWarning(lcTerminalEmulator, "terminal emulator not started: %s", std::strerror(errno));
        return false;
    }
    const std::string parent = std::to_string(::getpid());
    std::vector<std::string> args = {"mg-term-screen", std::string(link::argument), parent};
    if (faultsWanted()) args.emplace_back(link::faultsArgument);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The device's key stays with the app.
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "MG_DEVICE_KEY=", 14) != 0) env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Out of the group a terminal's Ctrl+C reaches when the app runs in one.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(ends[1]);
    if (failed != 0) {
        qCWarning(lcTerminalEmulator, "terminal emulator not started: %s", std::strerror(failed));
        ::close(ends[0]);
        return false;
    }
    socket_ = ends[0];
    child_ = pid;
    std::lock_guard lock(mutex_);
    ++starts_;
    return true;
}

void TerminalEmulator::endProcess(bool expected) {
    if (child_ > 0) {
        // Killed whichever way it went: after the end of its socket it is gone or going, and a
        // process that hangs must not hold the thread.
        ::kill(child_, SIGKILL);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        if (!expected) {
            if (WIFSIGNALED(status))
                qCWarning(lcTerminalEmulator, "terminal emulator crashed signal=%d", WTERMSIG(status));
            else
                qCWarning(lcTerminalEmulator, "terminal emulator ended status=%d", WEXITSTATUS(status));
            std::lock_guard lock(mutex_);
            ++crashes_;
        }
    }
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    child_ = -1;
    inbox_.clear();
    // A new process reads the stream from a message's start.
    std::lock_guard lock(mutex_);
    written_ = 0;
}

bool TerminalEmulator::writeSome() {
    iovec parts[writesAtOnce * 2];
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        std::size_t skip = written_;
        for (auto it = queue_.begin(); it != queue_.end() && count + 2 <= int(std::size(parts)); ++it) {
            const auto add = [&](const char* data, std::size_t size) {
                if (skip >= size) {
                    skip -= size;
                    return;
                }
                parts[count++] = iovec{const_cast<char*>(data) + skip, size - skip};
                skip = 0;
            };
            add(it->head.data(), it->head.size());
            if (!it->body.isEmpty()) add(it->body.constData(), std::size_t(it->body.size()));
        }
    }
    if (count == 0) return true;
    msghdr m{};
    m.msg_iov = parts;
    m.msg_iovlen = std::size_t(count);
    const ssize_t n = ::sendmsg(socket_, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // Only this thread takes messages off the queue, so what was written is still at its front.
    std::lock_guard lock(mutex_);
    auto left = std::size_t(n);
    while (left > 0 && !queue_.empty()) {
        const std::size_t rest = queue_.front().size() - written_;
        if (left < rest) {
            written_ += left;
            break;
        }
        left -= rest;
        queuedOutput_ -= queue_.front().output;
        queue_.pop_front();
        written_ = 0;
    }
    return true;
}

bool TerminalEmulator::readSome() {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return false;
        }
        inbox_.append(buffer, std::size_t(n));
    }
    std::size_t pos = 0;
    bool arrived = false;
    while (inbox_.size() - pos >= sizeof(link::Header)) {
        link::Header h{};
        std::memcpy(&h, inbox_.data() + pos, sizeof h);
        if ((h.kind != link::Kind::reply && h.kind != link::Kind::update) || h.size > updateLimit) return false;
        if (inbox_.size() - pos < sizeof h + h.size) break;
        const std::string_view body(inbox_.data() + pos + sizeof h, h.size);
        pos += sizeof h + h.size;
        if (h.kind == link::Kind::reply) {
            std::lock_guard lock(mutex_);
            taken_.replies.emplace_back(body.data(), qsizetype(body.size()));
        } else {
            // Read without the lock, which the GUI thread takes to feed.
            auto update = link::decodeUpdate(body);
            if (!update) return false;
            if (rebuilding_ && update->parsed >= rebuildSize_) rebuilding_ = false;
            if (!rebuilding_) failures_ = 0;
            std::lock_guard lock(mutex_);
            taken_.updates.push_back(std::move(*update));
        }
        arrived = true;
    }
    inbox_.erase(0, pos);
    if (arrived) {
        bool call = false;
        {
            std::lock_guard lock(mutex_);
            call = !std::exchange(woken_, true);
        }
        if (call && ready_) ready_();
    }
    return true;
}

void TerminalEmulator::run() {
    ::pthread_setname_np(::pthread_self(), "mg-term-screen");
    Renewal next = Renewal::none;
    auto progress = EmulatorClock::now();
    for (;;) {
        if (child_ < 0) {
            // Started again at once the first times; one that keeps dying waits longer.
            if (failures_ > 2) {
                const int delayMs = std::min(2000, 50 << std::min(failures_ - 3, 6));
                pollfd p{bell_, POLLIN, 0};
                ::poll(&p, 1, delayMs);
                std::uint64_t rung;
                [[maybe_unused]] auto r = ::read(bell_, &rung, sizeof rung);
            }
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
            }
            if (!launch()) {
                ++failures_;
                continue;
            }
            renew(next);
            progress = EmulatorClock::now();
        }
        bool output = false, behind = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            behind = behind_;
            output = !queue_.empty();
            sleeping_ = !output && !behind;
        }
        if (behind) {
            // Further behind than is worth catching up: the same process starts over from what is held.
            renew(Renewal::rebuild);
            continue;
        }
        pollfd fds[2] = {{socket_, short(POLLIN | (output ? POLLOUT : 0)), 0}, {bell_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, output ? stuckCheckMs : -1);
        {
            std::lock_guard lock(mutex_);
            sleeping_ = false;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t rung;
            [[maybe_unused]] auto r = ::read(bell_, &rung, sizeof rung);
        }
        bool gone = false;
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            gone = !readSome();
            progress = EmulatorClock::now();
        }
        if (!gone && ready > 0 && (fds[0].revents & POLLOUT)) {
            gone = !writeSome();
            progress = EmulatorClock::now();
        }
        if (!gone && output && EmulatorClock::now() - progress > stuckAfter) {
            qCWarning(lcTerminalEmulator, "terminal emulator stuck");
            gone = true;
        }
        if (gone) {
            const bool wasRebuilding = rebuilding_;
            endProcess(false);
            ++failures_;
            next = wasRebuilding ? Renewal::fresh : Renewal::rebuild;
        }
    }
    endProcess(true);
}

} // namespace mgkit
