#pragma once
// One terminal's emulator, run in a process of its own (the app started again with a hidden
// argument, caught before the app's `main`), so that libvterm crashing on a program's output
// costs that terminal's screen only. The GUI thread hands it output and sizes, which never wait:
// they queue for the terminal's thread ("mg-term-screen"), which writes them to the process and
// reads back its replies and updates, one at a time, the next once the GUI thread took the last.
//
// A process that dies is started again and rebuilt from the output this object holds (the last
// `historyLimit` bytes since the last snapshot); one that dies in the rebuild is replaced by an
// empty screen with a line that says so, then the output that came while the rebuild ran. More than `behindLimit` of output waiting starts the
// screen over from the held output, too. The process ends with `stop` (and this object), killed
// and reaped, and with the thread that started it (PR_SET_PDEATHSIG), the app's death among that.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QByteArray>

#include "MGKit/Terminal/TerminalLink.hpp"

namespace mgkit {

class TerminalEmulator {
public:
    static constexpr std::size_t historyLimit = 4 * 1024 * 1024;
    static constexpr std::size_t behindLimit = 8 * 1024 * 1024;
    static constexpr std::string_view resetNote = "The screen was reset after an error in the terminal emulator.";

    // `ready` is called on the terminal's thread when replies or an update wait to be taken;
    // once until `take` was called.
    TerminalEmulator(int rows, int cols, std::function<void()> ready);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void start();
    // Ends the thread and the process, and waits for both.
    void stop();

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
    // Processes started, and those that died.
    std::uint64_t starts() const;
    std::uint64_t crashes() const;

private:
    struct Message {
        std::string head;
        QByteArray body;
        std::size_t output = 0; // bytes of output it holds
        std::size_t size() const { return head.size() + std::size_t(body.size()); }
    };
    enum class Renewal { none, rebuild, fresh };

    void run();
    bool launch();
    void endProcess(bool expected);
    void renew(Renewal how);
    bool writeSome();
    bool readSome();
    void queueLocked(Message m);
    void wake();

    std::function<void()> ready_;
    mutable std::mutex mutex_;
    int rows_;
    int cols_;
    std::deque<Message> queue_;
    std::size_t queuedOutput_ = 0;
    std::size_t written_ = 0; // of the queue's first message
    std::deque<QByteArray> history_;
    std::size_t historySize_ = 0;
    std::uint64_t historyPushed_ = 0; // chunks ever held
    std::uint64_t rebuildUpTo_ = 0;   // the chunks before this one are what the last rebuild read
    std::uint64_t fed_ = 0;
    bool behind_ = false;
    bool stopping_ = false;
    bool started_ = false;
    bool woken_ = false;
    bool sleeping_ = false;
    Taken taken_;
    std::uint64_t starts_ = 0;
    std::uint64_t crashes_ = 0;

    // The thread's own.
    int bell_ = -1;
    int socket_ = -1;
    int child_ = -1;
    int failures_ = 0;
    std::uint64_t rebuildSize_ = 0; // the rebuild is done once an update says this much was read
    bool rebuilding_ = false;
    std::string inbox_;
    std::mutex stopMutex_;
    std::thread thread_;
};

} // namespace mgkit
