#include "mgd/terminals/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <system_error>
#include <thread>

#include "mg_proto/messages/event.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/exit_watch.hpp"
#include "mgd/os/process.hpp"
#include "mgd/terminals/pty.hpp"
#include "mgd/terminals/terminal_text.hpp"

namespace mgd::terminals {

namespace {

auto log() { return logging::get("mgd::terminals"); }

constexpr auto status_period = std::chrono::milliseconds(300);
constexpr auto typing_lasts = std::chrono::seconds(3);
constexpr auto prompt_quiet = std::chrono::milliseconds(500);
// How often the reader looks whether the shell ended while something else keeps the PTY open.
constexpr int exit_check_ms = 250;
// Output read but not taken yet; past this the reader stops reading, and the program waits on
// the PTY as it would on a slow reader.
constexpr std::size_t handoff_limit = 64 * 1024;
// The taker sends a batch in slices of this much: a snapshot or a read waits for a slice.
constexpr std::size_t slice_bytes = 256 * 1024;
// While more output comes, the reader wakes a waiting taker once this much waits (a wake-up
// costs the reader more than a read); before it waits for output itself, at once.
constexpr std::size_t wake_bytes = 32 * 1024;
// How long a read waits for the screen's process, a rebuild of it included; past it the read
// answers from the history.
constexpr auto screen_answer_bound = std::chrono::seconds(5);

// One read. A query starts with ESC or CSI, perhaps in the chunk before: only such a chunk is
// looked at for one, and only then is the terminal's mode asked (a syscall), the mode at that
// read, since the program's answer cannot have come back before it.
struct ReadChunk {
    std::shared_ptr<const Chunk> bytes;
    bool look = false;
    bool raw = false;
};

// From the reader to the taker, in order. Each side wakes the other only when it waits.
struct Handoff {
    std::mutex mutex;
    std::condition_variable handed; // a chunk came, or the reader ended
    std::condition_variable room;   // the taker took what waited
    std::deque<ReadChunk> chunks;
    std::size_t size = 0;
    bool ended = false;
    bool taker_waits = false;
    bool reader_waits = false;

    void put(ReadChunk chunk) {
        bool wake;
        {
            std::unique_lock lock(mutex);
            if (size >= handoff_limit) {
                reader_waits = true;
                room.wait(lock, [&] { return size < handoff_limit; });
                reader_waits = false;
            }
            size += chunk.bytes->size();
            chunks.push_back(std::move(chunk));
            wake = taker_waits && size >= wake_bytes;
        }
        if (wake)
            handed.notify_one();
    }
    // Before the reader waits: what it handed on is taken now.
    void flush() {
        bool wake;
        {
            std::lock_guard lock(mutex);
            wake = taker_waits && !chunks.empty();
        }
        if (wake)
            handed.notify_one();
    }
    void end() {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        handed.notify_one();
    }
    // Everything waiting, or false once the reader ended and all was taken.
    bool take_all(std::deque<ReadChunk>& out) {
        bool wake;
        {
            std::unique_lock lock(mutex);
            if (chunks.empty() && !ended) {
                taker_waits = true;
                handed.wait(lock, [&] { return !chunks.empty() || ended; });
                taker_waits = false;
            }
            if (chunks.empty())
                return false;
            out.swap(chunks);
            size = 0;
            wake = reader_waits;
        }
        if (wake)
            room.notify_one();
        return true;
    }
};

std::string last_lines(const std::string& text, std::uint32_t n) {
    if (n == 0)
        return {};
    std::size_t pos = text.size();
    std::uint32_t seen = 0;
    while (pos > 0) {
        auto nl = text.rfind('\n', pos - 1);
        if (nl == std::string::npos)
            return text;
        if (++seen == n)
            return text.substr(nl + 1);
        pos = nl;
    }
    return text;
}

} // namespace

TerminalProcess::TerminalProcess(dom::Terminal record, os::UniqueFd master, pid_t pid_)
    : pid(pid_ > 0 ? std::optional<pid_t>(pid_) : std::nullopt), terminal_(std::move(record)),
      master_(std::move(master)), input_bell_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      scrollback_(terminal_.id, terminal_.rows, terminal_.cols,
                  [this](const std::function<void(std::vector<std::uint8_t>)>& use) {
                      std::lock_guard lock(scrollback_mutex_);
                      use(scrollback_.bytes.copy());
                  }) {
    // Non-blocking from the start: a write finds a full PTY without waiting on it.
    if (const int flags = ::fcntl(master_.get(), F_GETFL); flags >= 0)
        ::fcntl(master_.get(), F_SETFL, flags | O_NONBLOCK);
    // Should the daemon die without closing it, the exit watch ends the shell's session.
    if (pid)
        os::exit_watch::add_session(*pid);
}

TerminalProcess::~TerminalProcess() {
    give_input_room(held_.size());
    // Its thread rebuilds from the history: ended before anything it reads goes.
    scrollback_.screen.stop();
    output_.close();
    std::lock_guard lock(killer_mutex_);
    if (pid && exited_ && !reaped_) {
        os::exit_watch::remove_session(*pid);
        ::waitpid(*pid, nullptr, WNOHANG);
    }
}

dom::Terminal TerminalProcess::record() const {
    std::lock_guard lock(terminal_mutex_);
    return terminal_;
}

std::size_t TerminalProcess::write_now(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(master_.get(), data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        throw std::system_error(n < 0 ? errno : EIO, std::generic_category(), "writing to the terminal");
    }
    return done;
}

void TerminalProcess::write(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(writer_mutex_);
    const std::size_t held = held_.size();
    if (held + bytes.size() > input_limit)
        throw InputRefused(mg_proto::terminal::refusal_text(bytes.size(), held));
    // Taken before anything is written, so that refused input is not written at all; what the
    // terminal does not end up holding is given back.
    std::size_t on_host = 0;
    if (!take_input_room(bytes.size(), on_host))
        throw InputRefused(host_refusal_text(bytes.size(), on_host));
    std::size_t not_held = bytes.size();
    struct GiveBack {
        std::size_t& bytes;
        ~GiveBack() { give_input_room(bytes); }
    } give_back{not_held};
    std::size_t done = 0;
    // Behind held input nothing goes first: the bytes keep their order.
    if (held == 0)
        done = write_now(bytes.data(), bytes.size());
    if (done == bytes.size())
        return;
    if (input_ended_)
        throw std::runtime_error("terminal " + std::to_string(record().id) + " has ended; its input is not read");
    if (!draining_) {
        auto self = self_.lock();
        if (!self)
            throw std::runtime_error("terminal " + std::to_string(record().id) + " has ended; its input is not read");
        // A thread that cannot start refuses what the PTY did not take.
        std::thread([self] { self->drain_input(); }).detach();
        draining_ = true;
    }
    held_.append(bytes.data() + done, bytes.size() - done);
    not_held = done;
}

void TerminalProcess::drain_input() {
    ::pthread_setname_np(::pthread_self(), "mgd-term-write");
    for (;;) {
        {
            std::lock_guard lock(writer_mutex_);
            if (!input_ended_) {
                try {
                    const std::size_t written = write_now(held_.data(), held_.size());
                    held_.consume(written);
                    give_input_room(written);
                } catch (const std::system_error& e) {
                    // Nobody waits for this input any more; the shell's end follows.
                    log()->warn("terminal input dropped id={} bytes={} error={}", record().id, held_.size(),
                                e.what());
                    input_ended_ = true;
                }
            }
            if (input_ended_ || held_.size() == 0) {
                give_input_room(held_.size());
                held_.release();
                draining_ = false;
                return;
            }
        }
        pollfd fds[2] = {{master_.get(), POLLOUT, 0}, {input_bell_.get(), POLLIN, 0}};
        if (::poll(fds, input_bell_ ? 2 : 1, input_bell_ ? -1 : exit_check_ms) < 0 && errno != EINTR)
            ::poll(nullptr, 0, exit_check_ms); // not expected; keeps a failing poll from spinning
    }
}

void TerminalProcess::end_input() {
    {
        std::lock_guard lock(writer_mutex_);
        input_ended_ = true;
    }
    if (input_bell_) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(input_bell_.get(), &one, sizeof one);
    }
}

bool TerminalProcess::answer(std::span<const std::uint8_t> bytes) {
    {
        std::lock_guard lock(scrollback_mutex_);
        if (!scrollback_.owed || Clock::now() - scrollback_.asked > answer_window)
            return false;
        --scrollback_.owed;
    }
    if (!pty::reads_raw(master_.get()))
        return false;
    write(bytes);
    return true;
}

void TerminalProcess::resize(std::uint16_t cols, std::uint16_t rows) {
    {
        std::lock_guard lock(master_mutex_);
        pty::resize(master_.get(), rows, cols);
    }
    {
        std::lock_guard lock(scrollback_mutex_);
        scrollback_.screen.resize(rows, cols);
    }
}

std::optional<pid_t> TerminalProcess::begin_kill() {
    end_input();
    scrollback_.screen.request_stop();
    std::lock_guard lock(killer_mutex_);
    if (!pid || reaped_ || killed_)
        return std::nullopt;
    return pid;
}

void TerminalProcess::session_killed() {
    std::lock_guard lock(killer_mutex_);
    killed_ = true;
}

void TerminalProcess::kill() {
    end_input();
    // Nobody reads a closed terminal's screen.
    scrollback_.screen.stop();
    std::lock_guard lock(killer_mutex_);
    if (!pid || reaped_)
        return;
    if (!killed_)
        os::process::kill_session(*pid);
    killed_ = true;
    if (exited_) {
        os::exit_watch::remove_session(*pid);
        while (::waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
}

int TerminalProcess::wait_exit() {
    if (!pid)
        return -1;
    siginfo_t info{};
    int r;
    while ((r = ::waitid(P_PID, static_cast<id_t>(*pid), &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(killer_mutex_);
    if (r < 0)
        return -1;
    exited_ = true;
    if (killed_) {
        os::exit_watch::remove_session(*pid);
        ::waitpid(*pid, nullptr, 0);
        reaped_ = true;
    }
    if (info.si_code == CLD_EXITED)
        return info.si_status;
    return 128 + info.si_status; // killed or dumped by a signal, as shells report it
}

std::pair<Chunk, ChunkSubscription> TerminalProcess::subscribe(std::shared_ptr<mg_client::channels::Doorbell> bell) {
    std::lock_guard lock(scrollback_mutex_);
    return {scrollback_.bytes.copy(), output_.subscribe(std::move(bell))};
}

std::optional<ScreenHost::State> TerminalProcess::screen_state(std::uint64_t ticket) {
    auto state = scrollback_.screen.wait(ticket, screen_answer_bound);
    if (!state) log()->warn("terminal screen gave no answer id={}", record().id);
    return state;
}

bool TerminalProcess::application_cursor() {
    std::uint64_t ticket;
    {
        std::lock_guard lock(scrollback_mutex_);
        ticket = scrollback_.screen.ask(false);
    }
    const auto state = screen_state(ticket);
    return state && state->application_cursor;
}

void TerminalProcess::take(const std::shared_ptr<const Chunk>& bytes) {
    scrollback_.bytes.append(*bytes);
    scrollback_.total += bytes->size();
    scrollback_.queries.take(*bytes);
    scrollback_.screen.feed(bytes);
}

void TerminalProcess::start(std::weak_ptr<app::App> app, std::shared_ptr<TerminalProcess> self) {
    {
        // Input may come as soon as the terminal is in the table.
        std::lock_guard lock(writer_mutex_);
        self_ = self;
    }
    scrollback_.screen.start();
    std::thread([self, app] { self->status_loop(app); }).detach();
    std::thread([self, app] { self->read_loop(app); }).detach();
}

void TerminalProcess::read_loop(std::weak_ptr<app::App> weak_app) {
    // Named, so that a look at the daemon's threads (top -H, a profile) tells them apart.
    ::pthread_setname_np(::pthread_self(), "mgd-term-read");
    std::vector<std::uint8_t> buffer(read_bytes);
    const int fd = master_.get();
    // Non-blocking, a read finds out itself that nothing more is there, without a poll first.
    const int flags = ::fcntl(fd, F_GETFL);
    const bool nonblocking = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    bool draining = false; // the shell is gone; read what is left without waiting
    // A fast program has written more while the last chunk was taken: a read finds it without
    // a poll first. Only a read that finds nothing sends the reader to poll.
    bool look_first = !nonblocking;
    bool escaped = false; // the last chunk held an escape
    // This thread only reads and hands each chunk on: the PTY's kernel buffer is a few KiB, and
    // the program writes at full speed only while its reader sits in read(). The taker appends,
    // parses and sends the chunks in order.
    const auto take_chunks = [this](std::deque<ReadChunk>& chunks) {
        std::vector<std::shared_ptr<const Chunk>> slice;
        for (auto it = chunks.begin(); it != chunks.end();) {
            std::lock_guard lock(scrollback_mutex_);
            for (std::size_t taken = 0; it != chunks.end() && taken < slice_bytes; ++it) {
                taken += it->bytes->size();
                take(it->bytes);
                if (it->look && scrollback_.queries.take_queried() && it->raw) {
                    const auto now = Clock::now();
                    if (now - scrollback_.asked > answer_window)
                        scrollback_.owed = 0;
                    ++scrollback_.owed;
                    scrollback_.asked = now;
                }
                slice.push_back(std::move(it->bytes));
            }
            scrollback_.last_output = Clock::now();
            // Under the lock subscribe takes: each chunk is in a subscriber's snapshot or its
            // stream. One ring for the slice.
            output_.send_all(std::move(slice));
            slice.clear();
        }
        chunks.clear();
    };
    Handoff handoff;
    std::thread taker;
    try {
        taker = std::thread([&handoff, &take_chunks] {
            ::pthread_setname_np(::pthread_self(), "mgd-term-take");
            std::deque<ReadChunk> chunks;
            while (handoff.take_all(chunks)) take_chunks(chunks);
        });
    } catch (const std::system_error& e) {
        // Without a thread to spare, the reader takes each chunk itself.
        log()->warn("terminal taker not started error={}", e.what());
    }
    for (;;) {
        if (look_first) {
            handoff.flush();
            pollfd p{fd, POLLIN, 0};
            int ready = ::poll(&p, 1, draining ? 0 : exit_check_ms);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                if (draining)
                    break;
                // Nothing to read: a background job may hold the PTY open after the shell ended.
                siginfo_t info{};
                if (pid && ::waitid(P_PID, static_cast<id_t>(*pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == *pid)
                    draining = true;
                continue;
            }
            if (ready < 0)
                break;
        }
        // The kernel hands a PTY's output over a few KiB at a time; what is already there joins
        // the read, up to the buffer's size, so a fast stream costs fewer chunks (each one a
        // wake-up and a copy for every viewer) without waiting for anything.
        std::size_t filled = 0;
        bool ended = false;
        while (filled < buffer.size()) {
            if (filled > 0 && !nonblocking) {
                pollfd more{fd, POLLIN, 0};
                if (::poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN))
                    break;
            }
            const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (n > 0) {
                filled += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            ended = true; // the end, or an error
            break;
        }
        if (filled > 0) {
            const bool escapes = std::memchr(buffer.data(), 0x1b, filled) || std::memchr(buffer.data(), 0x9b, filled);
            const bool look = escapes || escaped;
            escaped = escapes;
            ReadChunk chunk{std::make_shared<const Chunk>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(filled)),
                            look, look && pty::reads_raw(fd)};
            if (taker.joinable()) {
                handoff.put(std::move(chunk));
            } else {
                std::deque<ReadChunk> one;
                one.push_back(std::move(chunk));
                take_chunks(one);
            }
        }
        if (ended)
            break;
        look_first = !nonblocking || filled == 0;
    }
    // Nobody reads the input any more.
    end_input();
    // All output is in the scrollback and sent before the exit is recorded.
    handoff.end();
    if (taker.joinable())
        taker.join();

    const int code = wait_exit();
    auto copy = edit([code](dom::Terminal& t) {
        t.exitCode = code;
        t.running = false;
        t.agentTyping = false;
    });
    auto app = weak_app.lock();
    if (!app)
        return;
    end_asks(*app, dom::TerminalAskOutcome::Closed);
    if (app->terminals.contains(copy.id))
        app->emit(core::events::make("terminalChanged", copy));
}

void TerminalProcess::status_loop(std::weak_ptr<app::App> weak_app) {
    const auto id = record().id;
    for (;;) {
        {
            auto app = weak_app.lock();
            if (!app || !app->terminals.contains(id))
                return;
        }
        if (record().exitCode)
            return;
        const bool prompt = at_prompt();
        bool typing;
        {
            std::lock_guard lock(typed_mutex);
            typing = typed_at && Clock::now() - *typed_at < typing_lasts;
        }
        std::optional<dom::Terminal> changed;
        {
            std::lock_guard lock(terminal_mutex_);
            const bool running = !prompt && !terminal_.exitCode;
            if (running != terminal_.running || typing != terminal_.agentTyping) {
                terminal_.running = running;
                terminal_.agentTyping = typing;
                changed = terminal_;
            }
        }
        if (changed)
            if (auto app = weak_app.lock())
                app->emit(core::events::make("terminalChanged", *changed));
        std::this_thread::sleep_for(status_period);
    }
}

bool TerminalProcess::at_prompt() {
    pid_t leader;
    {
        std::lock_guard lock(master_mutex_);
        leader = pty::foreground_group(master_.get());
    }
    std::lock_guard lock(terminal_mutex_);
    return !terminal_.exitCode && pid && leader > 0 && leader == *pid;
}

dom::TerminalOutput TerminalProcess::output_after(const OutputRequest& request,
                                                  std::optional<dom::TerminalWaitReason> reason) {
    dom::TerminalOutput out;
    std::uint64_t ticket;
    {
        // Asked under the lock: the answer is the screen after exactly the output up to `offset`.
        std::lock_guard lock(scrollback_mutex_);
        ticket = scrollback_.screen.ask(request.screen);
        out.offset = scrollback_.total;
    }
    auto state = screen_state(ticket);
    out.alternateScreen = state && state->alternate;
    std::string history;
    const auto history_after = [&](std::uint64_t after) {
        std::lock_guard lock(scrollback_mutex_);
        auto& s = scrollback_;
        const std::uint64_t first = s.total - s.bytes.size();
        const std::uint64_t skip = after > first ? after - first : 0;
        if (skip < s.bytes.size()) history = s.bytes.text(static_cast<std::size_t>(skip));
        return s.total;
    };
    if (request.screen || out.alternateScreen) {
        out.screen = true;
        if (state && state->text) {
            out.text = std::move(*state->text);
        } else {
            // No screen to ask: its last rows as the history draws them.
            history_after(0);
            out.text = last_lines(terminals::terminal_text::render(history), std::max<std::uint16_t>(record().rows, 1));
        }
    } else {
        out.offset = history_after(request.after);
        // Rendered after the lock: the reader goes on taking output meanwhile.
        if (!history.empty()) out.text = terminals::terminal_text::render(history);
    }
    if (request.lines)
        out.text = last_lines(out.text, *request.lines);
    out.atPrompt = at_prompt();
    out.exitCode = record().exitCode;
    out.reason = reason;
    return out;
}

dom::Terminal TerminalProcess::agent_typed() {
    {
        std::lock_guard lock(typed_mutex);
        typed_at = Clock::now();
    }
    return edit([](dom::Terminal& t) { t.agentTyping = true; });
}

std::optional<dom::TerminalWaitReason> TerminalProcess::wait_reason(WaitCondition& c, Clock::time_point start) {
    using R = dom::TerminalWaitReason;
    if (record().exitCode)
        return R::Exited;
    if (c.pattern) {
        std::uint64_t total;
        {
            std::lock_guard lock(scrollback_mutex_);
            total = scrollback_.total;
        }
        // Output that did not match last time does not match now: rendered again only after more.
        if (c.unmatched_at != total) {
            auto output = output_after(OutputRequest{std::nullopt, c.after, c.screen}, std::nullopt);
            if (re2::RE2::PartialMatch(output.text, *c.pattern))
                return R::Matched;
            c.unmatched_at = output.offset;
        }
    }
    Clock::time_point last;
    {
        std::lock_guard lock(scrollback_mutex_);
        last = scrollback_.last_output;
    }
    const auto now = Clock::now();
    const auto idle = now - std::max(start, last);
    if (c.quiet && idle >= *c.quiet)
        return R::Quiet;
    if (c.until_prompt && idle >= prompt_quiet && at_prompt())
        return R::Prompt;
    if (now - start >= c.timeout)
        return R::Timeout;
    return std::nullopt;
}

void TerminalProcess::end_asks(app::App& app, dom::TerminalAskOutcome outcome) {
    std::vector<Ask> taken;
    {
        std::lock_guard lock(asks_mutex);
        taken.swap(asks);
    }
    for (const auto& ask : taken) {
        try {
            app.sessions.send(app, ask.session,
                              agents::session::command::Answer{ask.id, dom::answer::Terminal{outcome}});
        } catch (const std::exception& e) {
            log()->warn("ending a terminal ask failed chat={} error={}", ask.session, e.what());
        }
    }
}

} // namespace mgd::terminals
