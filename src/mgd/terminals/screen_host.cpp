#include "mgd/terminals/screen_host.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "mgd/logging/logging.hpp"
#include "mgd/os/process.hpp"
#include "mgd/terminals/screen_link.hpp"
#include "mgd/terminals/screen_process.hpp"

namespace mgd::terminals {

namespace {

namespace link = screen_link;
using HostClock = std::chrono::steady_clock;

auto host_log() { return logging::get("mgd::terminals"); }

// Output waiting for the screen past which it is dropped and the screen rebuilt from the
// history instead: that holds no more than this, and catching up would cost more.
constexpr std::size_t behind_limit = 2 * 1024 * 1024;
// Output waiting at the end of the queue past which a read goes ahead of it: a screen process
// parses this much in a few milliseconds.
constexpr std::size_t read_ahead_limit = 128 * 1024;
// What of the history a screen that fell behind starts over from: the last screenfuls, many
// times over for the largest screens, so the output skipped is none a screen could show.
constexpr std::size_t behind_seed_bytes = 256 * 1024;
constexpr std::size_t behind_seed_per_cell = 32;
// A screen process that takes nothing and answers nothing for this long while something waits
// for it is stuck, and is ended.
constexpr auto stuck_after = std::chrono::seconds(3);
// How often the thread looks whether the process is stuck while something waits for it.
constexpr int stuck_check_ms = 250;
// The largest answer: a screen of 1000 by 500 cells, each a few characters.
constexpr std::size_t answer_limit = 64 * 1024 * 1024;
constexpr std::size_t writes_at_once = 64;

// Started again as a screen process, a program serves the screen and ends before its own
// start-up (`main`, static objects after this one) runs: the hook sits in the start-up list of
// every program that links the host, so the daemon and the tests alike start their own.
// (glibc hands constructors the program's arguments.)
[[gnu::constructor]] void screen_process_hook(int argc, char** argv, char**) {
    if (argc < 3 || argv[1] != link::argument) return;
    const long parent = std::strtol(argv[2], nullptr, 10);
    // Killed when the daemon's thread that started it ends, the daemon's death among that.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    ::prctl(PR_SET_NAME, "mgd-screen", 0, 0, 0);
    const bool faults = argc > 3 && argv[3] == link::faults_argument;
    ::_exit(screen_process::serve(0, faults));
}

bool faults_wanted() {
    const char* v = std::getenv(link::test_faults::faults_variable);
    return v && std::string_view(v) == "1";
}

std::string size_message(link::Kind kind, std::uint16_t rows, std::uint16_t cols) {
    return link::message(kind, link::Size{rows, cols});
}

} // namespace

ScreenHost::ScreenHost(std::uint32_t terminal, std::uint16_t rows, std::uint16_t cols, History history)
    : terminal_(terminal), history_(std::move(history)), rows_(rows), cols_(cols),
      bell_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ScreenHost::~ScreenHost() {
    stop();
    if (bell_ >= 0) ::close(bell_);
}

void ScreenHost::start() {
    std::lock_guard lock(mutex_);
    if (started_ || stopping_ || bell_ < 0) return;
    try {
        thread_ = std::thread([this] { run(); });
        started_ = true;
    } catch (const std::system_error& e) {
        // Reads then answer at once without a screen.
        host_log()->warn("terminal screen not started id={} error={}", terminal_, e.what());
    }
}

void ScreenHost::request_stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    answered_.notify_all();
    wake();
}

void ScreenHost::stop() {
    request_stop();
    std::lock_guard lock(stop_mutex_);
    if (thread_.joinable()) thread_.join();
}

std::uint64_t ScreenHost::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

void ScreenHost::wake() {
    if (bell_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(bell_, &one, sizeof one);
}

void ScreenHost::queue_locked(Message m) {
    queued_output_ += m.output;
    queue_.push_back(std::move(m));
    if (sleeping_) {
        sleeping_ = false;
        wake();
    }
}

void ScreenHost::feed(Output bytes) {
    if (!bytes || bytes->empty()) return;
    std::lock_guard lock(mutex_);
    if (behind_ || stopping_) return; // the rebuild takes it from the history
    if (queued_output_ + bytes->size() > behind_limit) {
        behind_ = true;
        if (sleeping_) {
            sleeping_ = false;
            wake();
        }
        return;
    }
    const auto h = link::header(link::Kind::feed, bytes->size());
    const std::size_t size = bytes->size();
    queue_locked(Message{std::string(reinterpret_cast<const char*>(&h), sizeof h), std::move(bytes), size});
}

void ScreenHost::resize(std::uint16_t rows, std::uint16_t cols) {
    std::lock_guard lock(mutex_);
    rows_ = rows;
    cols_ = cols;
    if (!behind_ && !stopping_) queue_locked(Message{size_message(link::Kind::resize, rows, cols), nullptr, 0});
}

std::uint64_t ScreenHost::ask(bool text) {
    std::lock_guard lock(mutex_);
    const auto ticket = ++next_ticket_;
    pending_[ticket] = Pending{text, std::nullopt};
    if (behind_ || stopping_) return ticket; // the renewal queues it
    Message read{link::message(link::Kind::read, link::Read{ticket, text ? std::uint8_t(1) : std::uint8_t(0)}), nullptr, 0};
    if (queued_output_ <= read_ahead_limit) {
        queue_locked(std::move(read));
        return ticket;
    }
    // Only the thread moves messages within the queue, between its writes.
    ahead_.push_back(std::move(read));
    if (sleeping_) {
        sleeping_ = false;
        wake();
    }
    return ticket;
}

void ScreenHost::place_reads_ahead_locked() {
    if (ahead_.empty()) return;
    // Past the message half written and whatever is not output: a resize, a reset, a rebuild.
    auto at = queue_.end();
    const auto first = written_ > 0 ? std::next(queue_.begin()) : queue_.begin();
    while (at != first && std::prev(at)->output > 0) --at;
    queue_.insert(at, std::make_move_iterator(ahead_.begin()), std::make_move_iterator(ahead_.end()));
    ahead_.clear();
}

std::optional<ScreenHost::State> ScreenHost::wait(std::uint64_t ticket, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    auto it = pending_.find(ticket);
    if (it == pending_.end()) return std::nullopt;
    answered_.wait_for(lock, bound, [&] { return stopping_ || !started_ || it->second.answer.has_value(); });
    auto answer = std::move(it->second.answer);
    pending_.erase(it);
    return answer;
}

void ScreenHost::queue_reads_locked() {
    for (const auto& [ticket, read] : pending_)
        if (!read.answer)
            queue_locked(Message{link::message(link::Kind::read, link::Read{ticket, read.text ? std::uint8_t(1) : std::uint8_t(0)}),
                                 nullptr, 0});
}

void ScreenHost::renew(Renewal how) {
    const bool same_process = how == Renewal::behind;
    const auto restart = [&](std::vector<std::uint8_t>* history) {
        // What the process has half read stays whole; nothing else of the old stream goes.
        std::optional<Message> in_flight;
        if (same_process && written_ > 0 && !queue_.empty()) in_flight = std::move(queue_.front());
        queue_.clear();
        ahead_.clear();
        queued_output_ = 0;
        if (in_flight) {
            queue_.push_back(std::move(*in_flight));
        } else {
            written_ = 0;
        }
        behind_ = false;
        // The same process answers the reads waiting with the screen it has, at once.
        if (same_process) queue_reads_locked();
        queue_locked(Message{size_message(link::Kind::reset, rows_, cols_), nullptr, 0});
        if (history && same_process) {
            const std::size_t keep = std::max(behind_seed_bytes, std::size_t(rows_) * cols_ * behind_seed_per_cell);
            if (history->size() > keep) history->erase(history->begin(), history->end() - static_cast<std::ptrdiff_t>(keep));
        }
        if (history) {
            const auto h = link::header(link::Kind::seed, history->size());
            queue_locked(Message{std::string(reinterpret_cast<const char*>(&h), sizeof h),
                                 std::make_shared<const std::vector<std::uint8_t>>(std::move(*history)), 0});
            // Its answer tells that the history is in.
            sync_ticket_ = ++next_ticket_;
            queue_locked(Message{link::message(link::Kind::read, link::Read{sync_ticket_, 0}), nullptr, 0});
        } else {
            const std::string note = std::string(reset_note) + "\r\n";
            const auto h = link::header(link::Kind::feed, note.size());
            queue_locked(Message{std::string(reinterpret_cast<const char*>(&h), sizeof h),
                                 std::make_shared<const std::vector<std::uint8_t>>(note.begin(), note.end()), 0});
            sync_ticket_ = 0;
        }
        if (!same_process) queue_reads_locked();
    };
    if (how == Renewal::fresh) {
        std::lock_guard lock(mutex_);
        restart(nullptr);
        rebuilding_ = false;
        return;
    }
    history_([&](std::vector<std::uint8_t> history) {
        std::lock_guard lock(mutex_);
        restart(&history);
    });
    // Only a rebuild after a death that dies too ends in an empty screen: one that only fell
    // behind is rebuilt again.
    rebuilding_ = how == Renewal::rebuild;
}

bool ScreenHost::launch() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        host_log()->warn("terminal screen not started id={} error={}", terminal_, std::strerror(errno));
        return false;
    }
    os::process::Launch l;
    l.program = "/proc/self/exe";
    l.argv = {"mgd-screen", std::string(link::argument), std::to_string(::getpid())};
    if (faults_wanted()) l.argv.emplace_back(link::faults_argument);
    l.in = ends[1];
    // Out of the group a terminal's Ctrl+C reaches when the daemon runs in one.
    l.own_group = true;
    pid_t pid = -1;
    try {
        pid = os::process::start(l);
    } catch (const std::system_error& e) {
        host_log()->warn("terminal screen not started id={} error={}", terminal_, e.what());
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    ::close(ends[1]);
    socket_ = ends[0];
    child_ = pid;
    progress_ = HostClock::now();
    std::lock_guard lock(mutex_);
    ++starts_;
    return true;
}

void ScreenHost::end_process(bool ended) {
    if (child_ > 0) {
        // Killed whichever way it went: after the end of its socket it is gone or going, and a
        // process that hangs must not hold the thread.
        ::kill(child_, SIGKILL);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        if (!ended && WIFSIGNALED(status))
            host_log()->warn("terminal screen crashed id={} signal={}", terminal_, WTERMSIG(status));
        else if (!ended)
            host_log()->warn("terminal screen ended id={} status={}", terminal_, WEXITSTATUS(status));
    }
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    child_ = -1;
    inbox_.clear();
}

bool ScreenHost::write_some() {
    iovec parts[writes_at_once * 2];
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        std::size_t skip = written_;
        for (auto it = queue_.begin(); it != queue_.end() && count + 2 <= static_cast<int>(std::size(parts)); ++it) {
            const auto add = [&](const void* data, std::size_t size) {
                if (skip >= size) {
                    skip -= size;
                    return;
                }
                parts[count++] = iovec{const_cast<char*>(static_cast<const char*>(data)) + skip, size - skip};
                skip = 0;
            };
            add(it->head.data(), it->head.size());
            if (it->body) add(it->body->data(), it->body->size());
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

bool ScreenHost::read_answers() {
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
    }
    std::size_t pos = 0;
    while (inbox_.size() - pos >= sizeof(link::Header)) {
        link::Header h{};
        std::memcpy(&h, inbox_.data() + pos, sizeof h);
        if (h.kind != link::Kind::answer || h.size < sizeof(link::Answer) || h.size > answer_limit) return false;
        if (inbox_.size() - pos < sizeof h + h.size) break;
        link::Answer a{};
        std::memcpy(&a, inbox_.data() + pos + sizeof h, sizeof a);
        State state{a.alternate != 0, a.application_cursor != 0, std::nullopt};
        if (a.has_text) state.text.emplace(inbox_, pos + sizeof h + sizeof a, h.size - sizeof a);
        pos += sizeof h + h.size;
        progress_ = HostClock::now();
        failures_ = 0;
        if (a.id == sync_ticket_) {
            rebuilding_ = false;
            sync_ticket_ = 0;
        }
        std::lock_guard lock(mutex_);
        if (auto it = pending_.find(a.id); it != pending_.end() && !it->second.answer) {
            it->second.answer = std::move(state);
            answered_.notify_all();
        }
    }
    inbox_.erase(0, pos);
    return true;
}

void ScreenHost::run() {
    ::pthread_setname_np(::pthread_self(), "mgd-term-screen");
    Renewal next = Renewal::none;
    for (;;) {
        if (child_ < 0) {
            // Started again at once the first times; a screen that keeps dying waits longer.
            if (failures_ > 2) {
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
        bool output = false, waiting = sync_ticket_ != 0, behind = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            behind = behind_;
            place_reads_ahead_locked();
            output = !queue_.empty();
            for (const auto& [ticket, read] : pending_) waiting = waiting || !read.answer;
            sleeping_ = !output && !behind;
        }
        if (behind) {
            // Further behind than the history holds: the same process starts over from it.
            renew(Renewal::behind);
            continue;
        }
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
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) gone = !read_answers();
        if (!gone && ready > 0 && (fds[0].revents & POLLOUT)) gone = !write_some();
        if (!gone && (output || waiting) && HostClock::now() - progress_ > stuck_after) {
            host_log()->warn("terminal screen stuck id={}", terminal_);
            gone = stuck = true;
        }
        if (gone) {
            const bool was_rebuilding = rebuilding_;
            end_process(stuck);
            ++failures_;
            next = was_rebuilding ? Renewal::fresh : Renewal::rebuild;
        }
    }
    end_process(true);
}

} // namespace mgd::terminals
