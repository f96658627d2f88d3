#pragma once
// What the agent sleep planner shares with the rest of the daemon: which chats each client
// connection shows (a shown chat is kept awake) and the signal that makes the planner look again.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mgd::agents::sleep {

class Sleeper {
public:
    // Replaces what the connection shows; an empty list removes its entry. Sends the wake signal.
    void set_viewing(std::uint64_t connection_id, std::vector<std::string> chat_ids);
    // Every chat some connection shows.
    std::set<std::string> viewing() const;
    // Every entry: connection id to the chats it shows.
    std::map<std::uint64_t, std::vector<std::string>> table() const;

    // The chat's agent stops at its next idle moment, whatever the sleep settings say (an alarm
    // it held was cancelled). Sends the wake signal.
    void forget(std::string_view chat_id);
    // The chat's agent stopped: it leaves the forget set. Sends the wake signal.
    void stopped(std::string_view chat_id);
    std::set<std::string> forgotten() const;

    // The wake signal. A signal sent while nobody waits is kept until taken, so a planner that
    // checks, then waits, misses none.
    void wake();
    // True when a signal came since the last take; clears it.
    bool take_wake();
    // Called after every signal (the planner rings its own waiter here); none by default.
    void on_wake(std::function<void()> listener);

private:
    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::vector<std::string>> viewing_;
    std::set<std::string, std::less<>> forget_;
    bool woken_ = false;
    std::function<void()> listener_;
};

} // namespace mgd::agents::sleep
