#pragma once
// The program's side of a terminal's screen in a process of its own (`child.hpp`): a thread of the
// host's own starts the process, writes what is queued for it in order without the callers
// waiting, and hands what comes back to the program (`Host`'s hooks). A process that dies, or
// takes and sends nothing for a while that something waits for it (stuck), is ended and another
// started; the program then rebuilds its screen from the output it holds (`renew`), and a rebuild
// that dies too gives an empty screen. One that keeps dying is started again ever more slowly.
// The process ends with its host: a stop kills and reaps it, and it ends by itself at the end of
// its socket or when the host's thread ends (the program's death among that).

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mg/terminal_host/child.hpp"
#include "mg/terminal_host/link.hpp"

namespace mg::terminal_host {

struct Bounds {
    // A process that takes nothing and sends nothing for this long while something waits for it
    // is stuck, and is ended.
    std::chrono::milliseconds stuck_after;
    // The largest message the process sends.
    std::size_t message_limit;
};

class Host {
public:
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Starts the thread, which starts the process.
    void start();
    // Ends the process and the thread, and waits for both. A second call does nothing.
    void stop();
    // Tells the thread to end the process and itself, without waiting: a stop of many screens
    // asks them all first, and they end together.
    void request_stop();

    // Processes started, and those that died or were ended as stuck.
    std::uint64_t starts() const;
    std::uint64_t crashes() const;

protected:
    Host(const Child& child, const Bounds& bounds, const char* thread_name);
    // The program's host stops first: the thread calls its hooks.
    virtual ~Host();

    // What goes to the process: a head, and a body its owner keeps alive.
    struct Message {
        std::string head;
        std::shared_ptr<const void> owner;
        std::string_view body;
        std::size_t output = 0; // bytes of program output in it
        std::size_t size() const { return head.size() + body.size(); }
    };
    static Message control(std::string head) { return Message{std::move(head), nullptr, {}, 0}; }
    // `bytes` stays with the message until it is written; `output` counts it as program output.
    template <class Bytes>
    static Message carrying(link::Kind kind, std::shared_ptr<const Bytes> bytes, std::string_view body, bool output) {
        auto head = link::head(link::code(kind), body.size());
        return Message{std::move(head), std::move(bytes), body, output ? body.size() : 0};
    }

    enum class Renewal { first, rebuild, fresh };
    enum class Event { not_started, crashed, ended, stuck };

    // On the thread, after a process started: what starts its screen, at the front of the queue.
    // `rebuild` after a death, `fresh` after a death in a rebuild (`rebuilding_` was set).
    virtual void renew(Renewal how) = 0;
    // On the thread, once `behind_` was set: the same process starts over.
    virtual void catch_up() = 0;
    // Whether the process sends messages of this kind.
    virtual bool expects(std::uint8_t kind) const = 0;
    // On the thread, a message from the process, whole; false when it is broken.
    virtual bool take(std::uint8_t kind, std::string_view body) = 0;
    // After the messages of one read, when any came.
    virtual void took() {}
    // Under the lock, before the thread waits: the last moves within the queue, and whether
    // something waits for an answer.
    virtual void before_wait_locked() {}
    virtual bool waiting_locked() const { return false; }
    // After a stop was asked for, on the caller's thread.
    virtual void stopping() {}
    // The screen process's environment (NAME=VALUE), at each start.
    virtual std::vector<std::string> environment() const = 0;
    // `code`: the signal or exit status; `error`: why it did not start.
    virtual void warn(Event event, int code, std::string_view error) = 0;

    void queue_locked(Message m);
    // Wakes the thread when it sleeps with nothing to do.
    void ring_locked();

    mutable std::mutex mutex_;
    std::deque<Message> queue_;
    std::size_t queued_output_ = 0; // bytes of program output in `queue_`
    std::size_t written_ = 0;       // of the front message, by the thread
    bool behind_ = false;           // the program dropped output: the screen starts over
    bool stopping_ = false;
    bool started_ = false;

    // The thread's own.
    bool rebuilding_ = false; // a death now gives an empty screen
    int failures_ = 0;        // processes in a row that ended without answering

private:
    void run();
    bool launch();
    void end_process(bool expected);
    bool write_some();
    bool read_some();
    void wake();

    const Child child_spec_;
    const Bounds bounds_;
    const char* const thread_name_;
    bool sleeping_ = false; // the thread waits in poll; a change rings the bell
    std::uint64_t starts_ = 0;
    std::uint64_t crashes_ = 0;

    std::mutex stop_mutex_; // one stop joins the thread
    std::thread thread_;
    int bell_ = -1;
    int socket_ = -1;
    pid_t child_ = -1;
    std::string inbox_;
    std::chrono::steady_clock::time_point progress_{};
};

} // namespace mg::terminal_host
