/*
 * Keeps a screen process running from a thread of its own: launches it, sends it the queued
 * messages, reads its answers, and ends and replaces it when it dies, hangs or sends something
 * unexpected. The queue, the counters and the stop flag are shared under `mutex_`, and an eventfd
 * wakes the thread when one of them needs it. The socket, the pid, the inbox and the time of last
 * progress are used without the lock, so only the thread may touch them.
 */
#include "mg/terminal_host/host.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <system_error>

namespace mg::terminal_host {

namespace {

using HostClock = std::chrono::steady_clock;

// How often the thread looks whether the process is stuck while something waits for it.
constexpr int stuck_check_ms = 250;
// A message takes two parts, head and body, so one call sends up to 128 parts.
constexpr std::size_t writes_at_once = 64;

} // namespace

Host::Host(const Child& child, const Bounds& bounds, const char* thread_name)
    : child_spec_(child), bounds_(bounds), thread_name_(thread_name), bell_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// The thread polls the bell, so it is joined before the bell is closed.
Host::~Host() {
    stop();
    if (bell_ >= 0) ::close(bell_);
}

void Host::start() {
    std::lock_guard lock(mutex_);
    if (started_ || stopping_ || bell_ < 0) return;
    try {
        thread_ = std::thread([this] { run(); });
        started_ = true;
    } catch (const std::system_error& e) {
        warn(Event::not_started, 0, e.what());
    }
}

void Host::request_stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Called with `mutex_` released, after the flag is set, so that the hook can take the lock
    // itself.
    stopping();
    wake();
}

void Host::stop() {
    request_stop();
    // Of two callers at once, the second waits here and then finds nothing left to join.
    std::lock_guard lock(stop_mutex_);
    if (thread_.joinable()) thread_.join();
}

std::uint64_t Host::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::uint64_t Host::crashes() const {
    std::lock_guard lock(mutex_);
    return crashes_;
}

// The eventfd adds up its writes until it is read, so a ring before the thread polls is not lost.
// A write that would block means the counter is full and the bell readable already, hence the
// ignored result.
void Host::wake() {
    if (bell_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(bell_, &one, sizeof one);
}

// Needs `mutex_` held. Clearing the flag makes a burst of messages cost one wake, not one each.
void Host::ring_locked() {
    if (sleeping_) {
        sleeping_ = false;
        wake();
    }
}

// Needs `mutex_` held. What is added to `queued_output_` here is taken off in `write_some` once
// the message is sent whole.
void Host::queue_locked(Message m) {
    queued_output_ += m.output;
    queue_.push_back(std::move(m));
    ring_locked();
}

bool Host::launch() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        warn(Event::not_started, 0, std::strerror(errno));
        return false;
    }
    pid_t pid = -1;
    try {
        pid = spawn(child_spec_, ends[1], environment());
    } catch (const std::system_error& e) {
        warn(Event::not_started, 0, e.what());
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    ::close(ends[1]);
    // With the child's end closed on this side, `recv` reports the end of the stream once the
    // child is gone.
    socket_ = ends[0];
    child_ = pid;
    // The stuck limit counts from the launch, not from the last progress of the process before.
    progress_ = HostClock::now();
    std::lock_guard lock(mutex_);
    ++starts_;
    return true;
}

void Host::end_process(bool expected) {
    if (child_ > 0) {
        // Killed whichever way it went: after the end of its socket it is gone or going, and a
        // process that hangs must not hold the thread.
        ::kill(child_, SIGKILL);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        if (!expected) {
            if (WIFSIGNALED(status)) warn(Event::crashed, WTERMSIG(status), {});
            else warn(Event::ended, WEXITSTATUS(status), {});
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

// Sends from the front of the queue, less the `written_` bytes of the first message that went
// before. With a head of 8, a body of 100 and 30 written, the head uses up 8 of the skip and the
// body goes from its byte 22, 78 bytes. False means that the socket failed; a full one is no
// failure.
bool Host::write_some() {
    iovec parts[writes_at_once * 2];
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        std::size_t skip = written_;
        for (auto it = queue_.begin(); it != queue_.end() && count + 2 <= static_cast<int>(std::size(parts)); ++it) {
            const auto add = [&](std::string_view part) {
                if (skip >= part.size()) {
                    skip -= part.size();
                    return;
                }
                parts[count++] = iovec{const_cast<char*>(part.data()) + skip, part.size() - skip};
                skip = 0;
            };
            add(it->head);
            add(it->body);
        }
    }
    if (count == 0) return true;
    msghdr m{};
    m.msg_iov = parts;
    m.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t n = ::sendmsg(socket_, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    progress_ = HostClock::now();
    // Only this thread takes messages off the queue, so what was written is still at its front.
    std::lock_guard lock(mutex_);
    auto left = static_cast<std::size_t>(n);
    while (left > 0 && !queue_.empty()) {
        // If 200 bytes went and the front message had 78 left, it is dropped and the other 122
        // count towards the next.
        const std::size_t rest = queue_.front().size() - written_;
        if (left < rest) {
            written_ += left;
            break;
        }
        left -= rest;
        queued_output_ -= queue_.front().output;
        queue_.pop_front();
        written_ = 0;
    }
    return true;
}

bool Host::read_some() {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return false;
        }
        inbox_.append(buffer, static_cast<std::size_t>(n));
        progress_ = HostClock::now();
    }
    std::size_t pos = 0;
    bool arrived = false;
    while (inbox_.size() - pos >= sizeof(link::Header)) {
        link::Header h{};
        std::memcpy(&h, inbox_.data() + pos, sizeof h);
        // Checked before waiting for the body, so that a bad size cannot make the inbox grow
        // without bound.
        if (!expects(h.kind) || h.size > bounds_.message_limit) return false;
        if (inbox_.size() - pos < sizeof h + h.size) break;
        // Points into `inbox_`, so it holds only until the erase below.
        const std::string_view body(inbox_.data() + pos + sizeof h, h.size);
        pos += sizeof h + h.size;
        if (!take(h.kind, body)) return false;
        arrived = true;
    }
    inbox_.erase(0, pos);
    // Once for the whole batch, not for each message.
    if (arrived) took();
    return true;
}

void Host::run() {
    ::pthread_setname_np(::pthread_self(), thread_name_);
    Renewal next = Renewal::first;
    for (;;) {
        if (child_ < 0) {
            // Started again at once the first times; one that keeps dying waits longer.
            if (failures_ > 2) {
                // The third failure waits 50 ms, the fourth 100, the eighth 1600, and from the
                // ninth on the cap of 2000 holds. Waiting on the bell lets a stop cut the delay
                // short.
                const int delay_ms = std::min(2000, 50 << std::min(failures_ - 3, 6));
                pollfd p{bell_, POLLIN, 0};
                ::poll(&p, 1, delay_ms);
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
        }
        bool output = false, waiting = false, behind = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            behind = behind_;
            before_wait_locked();
            output = !queue_.empty();
            waiting = waiting_locked();
            // Set under the same lock that looked at the queue: a message queued after this sees
            // the flag and rings, so none is left lying while the thread sleeps.
            sleeping_ = !output && !behind;
        }
        if (behind) {
            catch_up();
            continue;
        }
        // POLLOUT only with something to send; an idle socket is nearly always writable and would
        // keep the loop spinning.
        pollfd fds[2] = {{socket_, static_cast<short>(POLLIN | (output ? POLLOUT : 0)), 0}, {bell_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, output || waiting ? stuck_check_ms : -1);
        {
            std::lock_guard lock(mutex_);
            sleeping_ = false;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t rung;
            [[maybe_unused]] auto r = ::read(bell_, &rung, sizeof rung);
        }
        bool gone = false, stuck = false;
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) gone = !read_some();
        if (!gone && ready > 0 && (fds[0].revents & POLLOUT)) gone = !write_some();
        // Only while something is owed: a process with nothing to do may stay silent for as long
        // as it likes.
        if (!gone && (output || waiting) && HostClock::now() - progress_ > bounds_.stuck_after) {
            warn(Event::stuck, 0, {});
            gone = stuck = true;
        }
        if (gone) {
            const bool was_rebuilding = rebuilding_;
            // A stuck process was reported above, and the signal that kills it must not be
            // reported as a crash too.
            end_process(stuck);
            ++failures_;
            {
                std::lock_guard lock(mutex_);
                ++crashes_;
            }
            // A process lost during a rebuild may have died of the very output being replayed, so
            // the next one starts fresh instead of failing on it again.
            next = was_rebuilding ? Renewal::fresh : Renewal::rebuild;
        }
    }
    end_process(true);
}

} // namespace mg::terminal_host
