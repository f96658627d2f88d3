#pragma once
// A terminal's screen, kept in a process of its own (this program started again as a screen
// process, `screen_process`, on the host both programs share, `mg/terminal_host/host.hpp`), so
// that a crash of the emulator costs only that screen. Output and resizes go to it in order over
// a socket without the caller waiting; a read is a round trip, answered with the state after all
// output sent before it, unless more output waits for the screen than it parses in a moment: then
// the read goes ahead of that output and is answered with the screen as it stands, so that a
// flood of output never holds reads back.
//
// When the process dies (or hangs), another starts and the screen is rebuilt from the terminal's
// output history; should that crash too, the next one starts empty with a line that says so.
// Reads waiting meanwhile are answered by the new one. When it falls further behind than the
// history holds, the same process answers the reads waiting with the screen it has, then starts
// over from the history's last screenfuls: the output it skips it could never show.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg/terminal_host/host.hpp"

namespace mgd::terminals {

class ScreenHost final : public mg::terminal_host::Host {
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
    ~ScreenHost() override;

    // In output order, under the history's lock; none of them waits for the screen.
    void feed(Output bytes);
    void resize(std::uint16_t rows, std::uint16_t cols);
    // A read of the state after everything fed so far; `wait` gives its answer.
    std::uint64_t ask(bool text);
    // Outside the history's lock: the answer, or none when none came within `bound`.
    std::optional<State> wait(std::uint64_t ticket, std::chrono::milliseconds bound);

private:
    struct Pending {
        bool text = false;
        std::optional<State> answer;
    };

    void renew(Renewal how) override;
    void catch_up() override;
    bool expects(std::uint8_t kind) const override;
    bool take(std::uint8_t kind, std::string_view body) override;
    void before_wait_locked() override;
    bool waiting_locked() const override;
    void stopping() override;
    std::vector<std::string> environment() const override;
    void warn(Event event, int code, std::string_view error) override;

    // Puts what starts the screen again at the front of what goes to the process; `same_process`
    // when it only fell behind.
    void restart(bool same_process, std::vector<std::uint8_t>* history);
    Message read_message(std::uint64_t ticket, bool text) const;
    void queue_reads_locked();

    const std::uint32_t terminal_;
    const History history_;

    std::condition_variable answered_;
    std::vector<Message> ahead_; // reads to go before the output at the end of `queue_`
    std::uint16_t rows_, cols_;
    std::uint64_t next_ticket_ = 0;
    std::map<std::uint64_t, Pending> pending_;

    // The thread's own.
    std::uint64_t sync_ticket_ = 0; // the read that tells the history is in, until answered
};

} // namespace mgd::terminals
