#pragma once
// One terminal: its shell on a PTY, its record, the screen and output history, the live output
// channel, the agents' typing and asks, and the viewers that answer the program's queries.
// Shared by the manager's table, its threads (reader, taker, status) and the requests working on it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "mg_client/channels.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/terminal.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/terminals/held_input.hpp"
#include "mgd/terminals/history.hpp"
#include "mgd/terminals/query_watch.hpp"
#include "mgd/terminals/screen_host.hpp"

namespace mgd::app {
class App;
}

namespace mgd::terminals {

namespace dom = mg_proto::domain;
using Clock = std::chrono::steady_clock;
using Chunk = std::vector<std::uint8_t>;
using ChunkSubscription = mg_client::channels::Subscription<Chunk>;

inline constexpr std::size_t history_bytes = 2 * 1024 * 1024;
inline constexpr std::size_t channel_chunks = 1024;
inline constexpr std::size_t read_bytes = 16384;
inline constexpr std::chrono::seconds answer_window{5};
// Input a program has not read yet, held per terminal; past it more input is refused.
inline constexpr std::size_t input_limit = mg_proto::terminal::input_limit;

// Input refused because, with what the terminal holds already, it would pass `input_limit`:
// that input alone fails. The text is for the person who typed or pasted it.
struct InputRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Scrollback {
    Scrollback(std::uint32_t id, std::uint16_t rows, std::uint16_t cols, ScreenHost::History history)
        : screen(id, rows, cols, std::move(history)) {}
    History bytes{history_bytes};
    // After the history, which it rebuilds from: it goes first.
    ScreenHost screen;
    QueryWatch queries;
    std::uint64_t total = 0; // bytes ever read: the offset just after the newest byte
    Clock::time_point last_output = Clock::now();
    // Output chunks read with queries in them while the program read raw, each owed one answer,
    // and when the last one came.
    std::size_t owed = 0;
    Clock::time_point asked{};
};

struct Ask {
    std::string session; // the asking chat
    std::string id;
};

struct Viewers {
    std::optional<std::uint64_t> driver; // the last viewer that typed
    std::vector<std::uint64_t> viewers;  // attached with answersQueries, in attach order
};

struct OutputRequest {
    std::optional<std::uint32_t> lines;
    std::uint64_t after = 0;
    bool screen = false;
};

struct WaitCondition {
    std::chrono::seconds timeout{0};
    std::optional<std::chrono::milliseconds> quiet;
    std::uint64_t after = 0;
    std::shared_ptr<const re2::RE2> pattern;
    bool until_prompt = false;
    bool screen = false;
    // The output offset at which the pattern last failed to match.
    std::optional<std::uint64_t> unmatched_at;
};

class TerminalProcess {
public:
    TerminalProcess(dom::Terminal record, os::UniqueFd master, pid_t pid);
    ~TerminalProcess();
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    const std::optional<pid_t> pid;

    dom::Terminal record() const;
    template <class Edit>
    dom::Terminal edit(Edit&& e) {
        std::lock_guard lock(terminal_mutex_);
        e(terminal_);
        return terminal_;
    }

    // The output history after the mark rendered as lines, or the visible screen when asked or
    // when the alternate screen is on.
    dom::TerminalOutput output_after(const OutputRequest& request, std::optional<dom::TerminalWaitReason> reason);
    // The shell is alive and holds the foreground itself.
    bool at_prompt();
    // Marks agent input now; the record after.
    dom::Terminal agent_typed();
    // The first reason that holds, or none; the condition keeps where its pattern last failed.
    std::optional<dom::TerminalWaitReason> wait_reason(WaitCondition& condition, Clock::time_point start);
    // Ends every open ask with one outcome, answering each through its chat.
    void end_asks(app::App& app, dom::TerminalAskOutcome outcome);

    // Hands the bytes to the PTY in the order given: what it does not take now is held and
    // written as the program reads, by a thread of its own, so no caller waits for the program.
    // Throws std::system_error when the PTY fails, and refuses input past `input_limit` held
    // by the terminal or `host_input_limit` by all terminals (InputRefused); refused input is
    // not written at all.
    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view text) {
        write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // A viewer's answer to the program's queries, written only while the program waits for one:
    // a chunk of its output held a query, asked in the last `answer_window` while it read the
    // terminal raw, is not answered yet, and it still reads raw. Otherwise (`cat` of a file holding queries, a program that left) the
    // answer would be echoed and read as typed input, so it is dropped. True when written.
    bool answer(std::span<const std::uint8_t> bytes);
    void resize(std::uint16_t cols, std::uint16_t rows);
    // Kills the shell and everything in its session, and drops the input it still held; a second
    // call, or one after the exit, does nothing harmful.
    void kill();
    // The first half of `kill` for a stop of many: input ends and the screen is told to end; the
    // shell's session leader, to be killed with the others', unless it is gone already.
    std::optional<pid_t> begin_kill();
    // The sessions of `begin_kill` were killed together.
    void session_killed();

    // The history and a new receiver, taken together so every chunk is in exactly one of them.
    std::pair<Chunk, ChunkSubscription> subscribe(std::shared_ptr<mg_client::channels::Doorbell> bell);

    bool application_cursor();

    // The reader (which starts its taker) and the status thread; `app` is weak so a terminal
    // never keeps the host alive.
    void start(std::weak_ptr<app::App> app, std::shared_ptr<TerminalProcess> self);

    // ---- agent state ----
    std::mutex asks_mutex;
    std::vector<Ask> asks;
    std::mutex typed_mutex;
    std::string typed;
    std::optional<Clock::time_point> typed_at;
    std::mutex viewers_mutex;
    Viewers viewers;

private:
    void read_loop(std::weak_ptr<app::App> app);
    void status_loop(std::weak_ptr<app::App> app);
    // Writes the held input as the PTY takes it, until all is written or the input ends.
    void drain_input();
    // The shell is gone or closed: held input is dropped and the drainer ends.
    void end_input();
    // Writes what the PTY takes now without waiting; the count written.
    std::size_t write_now(const std::uint8_t* data, std::size_t size);
    // Into the history and the screen; the taker calls it holding the scrollback lock.
    void take(const std::shared_ptr<const Chunk>& bytes);
    // The screen's answer to a read asked under the scrollback lock; none when it gave none in time.
    std::optional<ScreenHost::State> screen_state(std::uint64_t ticket);
    // Waits for the shell's exit without reaping it, so its pid and session stay reserved until
    // kill() or the destructor lets go of them.
    int wait_exit();

    mutable std::mutex terminal_mutex_;
    dom::Terminal terminal_;
    std::mutex master_mutex_;
    os::UniqueFd master_;
    std::mutex writer_mutex_; // the held input and the PTY's writes
    HeldBytes held_;            // input not written yet; its room is taken of the daemon's
    bool draining_ = false;     // a drainer runs
    bool input_ended_ = false;
    os::UniqueFd input_bell_;   // wakes a drainer waiting for room when the input ends
    std::weak_ptr<TerminalProcess> self_;
    std::mutex killer_mutex_;
    bool exited_ = false; // the shell is a zombie or reaped
    bool killed_ = false;
    bool reaped_ = false;
    std::mutex scrollback_mutex_;
    Scrollback scrollback_;
    mg_client::channels::Broadcast<Chunk> output_{channel_chunks};
};

} // namespace mgd::terminals
