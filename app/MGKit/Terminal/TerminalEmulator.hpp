#pragma once
// One terminal's emulator, run in a process of its own (the app started again with a hidden
// argument, caught before the app's `main`, on the host both programs share,
// `mg/terminal_host/host.hpp`), so that libvterm crashing on a program's output costs that
// terminal's screen only. The GUI thread hands it output and sizes, which never wait:
// they queue for the terminal's thread ("mg-term-screen"), which writes them to the process and
// reads back its replies and updates, one at a time, the next once the GUI thread took the last.
//
// A process that dies is started again and rebuilt from the output this object holds (the last
// `historyLimit` bytes since the last snapshot); one that dies in the rebuild is replaced by an
// empty screen with a line that says so, then the output that came while the rebuild ran. More than `behindLimit` of output waiting starts the
// screen over from the held output, too. The process ends with `stop` (and this object), killed
// and reaped, and with the thread that started it (PR_SET_PDEATHSIG), the app's death among that.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "MGKit/Terminal/TerminalLink.hpp"
#include "mg/terminal_host/host.hpp"

namespace mgkit {

class TerminalEmulator final : public mg::terminal_host::Host {
public:
    static constexpr std::size_t historyLimit = 4 * 1024 * 1024;
    static constexpr std::size_t behindLimit = 8 * 1024 * 1024;
    static constexpr std::string_view resetNote = "The screen was reset after an error in the terminal emulator.";

    // `ready` is called on the terminal's thread when replies or an update wait to be taken;
    // once until `take` was called.
    TerminalEmulator(int rows, int cols, std::function<void()> ready);
    ~TerminalEmulator() override;

    // A snapshot (`replaying`) redraws the whole screen: what was held before goes.
    void feed(const QByteArray& bytes, bool replaying);
    void resize(int rows, int cols);

    struct Taken {
        std::vector<QByteArray> replies;
        std::vector<terminal_link::Update> updates;
    };
    Taken take();

    // Output bytes fed since the screen last started over, for telling when all was shown.
    std::uint64_t fedSinceReset() const;

private:
    using Chunk = std::shared_ptr<const QByteArray>;

    void renew(Renewal how) override;
    void catch_up() override;
    bool expects(std::uint8_t kind) const override;
    bool take(std::uint8_t kind, std::string_view body) override;
    void took() override;
    std::vector<std::string> environment() const override;
    void warn(Event event, int code, std::string_view error) override;

    static Message outputMessage(mg::terminal_host::link::Kind kind, const Chunk& chunk);

    std::function<void()> ready_;
    int rows_;
    int cols_;
    std::deque<Chunk> history_;
    std::size_t historySize_ = 0;
    std::uint64_t historyPushed_ = 0; // chunks ever held
    std::uint64_t rebuildUpTo_ = 0;   // the chunks before this one are what the last rebuild read
    std::uint64_t fed_ = 0;
    bool woken_ = false;
    Taken taken_;

    // The thread's own.
    std::uint64_t rebuildSize_ = 0; // the rebuild is done once an update says this much was read
};

} // namespace mgkit
