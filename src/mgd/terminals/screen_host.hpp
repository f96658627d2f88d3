#pragma once
// A terminal's screen, kept in a process of its own (this program started again as a screen
// process, `screen_process`), so that a crash of the emulator costs only that screen. Output and
// resizes go to it in order over a socket without the caller waiting; a read is a round trip,
// answered with the state after all output sent before it, unless more output waits for the
// screen than it parses in a moment: then the read goes ahead of that output and is answered
// with the screen as it stands, so that a flood of output never holds reads back.
//
// A thread of the host's own ("mgd-term-screen") starts the process, writes to it and reads its
// answers. When the process dies (or hangs), it starts another and rebuilds the screen from the
// terminal's output history; should that crash too, the next one starts empty with a line that
// says so. Reads waiting meanwhile are answered by the new one. When it falls further behind
// than the history holds, the same process answers the reads waiting with the screen it has,
// then starts over from the history's last screenfuls: the output it skips it could never show. The process ends with its host: a stop kills and reaps it, and it ends by
// itself at the end of its socket or when the host's thread ends (the daemon's death among them).

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace mgd::terminals {

class ScreenHost {
public:
    using Output = std::shared_ptr<const std::vector<std::uint8_t>>;
    // Hands `use` the output history, under the lock that the callers of `feed`, `resize` and
    // `ask` hold, so that a rebuild starts just where the output sent after it goes on.
    using History = std::function<void(const std::function<void(std::vector<std::uint8_t>)>& use)>;

    struct State {
        bool alternate = false;
        bool application_cursor = false;
        // The visible screen, when it was asked for or the alternate screen is on.
        std::optional<std::string> text;
    };

    // The line a screen starts with when it could not be rebuilt.
    static constexpr std::string_view reset_note = "The screen was reset after an error in the terminal emulator.";

    ScreenHost(std::uint32_t terminal, std::uint16_t rows, std::uint16_t cols, History history);
    // Stops.
    ~ScreenHost();
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;

    // Starts the thread, which starts the process.
    void start();
    // Ends the process and the thread; reads still waiting get no answer. A second call does nothing.
    void stop();
    // Tells the thread to end the process and itself, without waiting: a stop of many screens
    // asks them all first, and they end together.
    void request_stop();

    // In output order, under the history's lock; none of them waits for the screen.
    void feed(Output bytes);
    void resize(std::uint16_t rows, std::uint16_t cols);
    // A read of the state after everything fed so far; `wait` gives its answer.
    std::uint64_t ask(bool text);
    // Outside the history's lock: the answer, or none when none came within `bound`.
    std::optional<State> wait(std::uint64_t ticket, std::chrono::milliseconds bound);

    // How many times a screen process was started, and how many died or were ended (for logs and tests).
    std::uint64_t starts() const;

private:
    struct Message {
        std::string head;
        Output body;
        std::size_t output = 0; // program output in it, counted against the bound
        std::size_t size() const { return head.size() + (body ? body->size() : 0); }
    };
    struct Pending {
        bool text = false;
        std::optional<State> answer;
    };
    enum class Renewal { none, behind, rebuild, fresh };

    void run();
    // Starts a screen process; false when it could not be started.
    bool launch();
    // Kills and reaps the process, and closes its socket; `ended` when this side ended it.
    void end_process(bool ended);
    // Puts what starts the screen again at the front of what goes to the process.
    void renew(Renewal how);
    void queue_reads_locked();
    void queue_locked(Message m);
    // Puts the reads that go ahead of waiting output where that output starts.
    void place_reads_ahead_locked();
    // Writes what waits, as far as the socket takes it; false when the process is gone.
    bool write_some();
    // Takes the answers that came; false at the end of the socket.
    bool read_answers();
    void wake();

    const std::uint32_t terminal_;
    const History history_;

    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<Message> queue_;
    std::vector<Message> ahead_; // reads to go before the output at the end of `queue_`
    std::size_t queued_output_ = 0; // bytes of output in `queue_`
    std::size_t written_ = 0;       // of the front message, by the thread
    bool behind_ = false;           // output was dropped: the screen is to be rebuilt
    bool stopping_ = false;
    bool started_ = false;
    bool sleeping_ = false; // the thread waits in poll; a change rings the bell
    std::uint16_t rows_, cols_;
    std::uint64_t next_ticket_ = 0;
    std::map<std::uint64_t, Pending> pending_;
    std::uint64_t starts_ = 0;

    std::mutex stop_mutex_; // one stop joins the thread
    // The thread's own.
    std::thread thread_;
    int bell_ = -1;
    int socket_ = -1;
    pid_t child_ = -1;
    bool rebuilding_ = false; // after a death, the history is being fed; a death now gives an empty screen
    std::uint64_t sync_ticket_ = 0; // the read that tells the history is in, until answered
    std::string inbox_;
    std::chrono::steady_clock::time_point progress_{};
    int failures_ = 0; // processes in a row that ended without answering
};

} // namespace mgd::terminals
