#pragma once
// The host's live activity as every task shares it: the state last announced, the chat alerts
// not yet pushed, the recently ended workspaces, and the signals that wake the live-activity task.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "mg_proto/live_activity/state.hpp"
#include "mgd/os/signal.hpp"

namespace mgd::live_activity {

struct ChatAlert {
    std::string title;
    std::string body;
    std::uint8_t kind = 0; // 0 needs input, 1 finished, 2 stopped with an error
    friend bool operator==(const ChatAlert&, const ChatAlert&) = default;
};

// How long an ended workspace stays shown: $MG_ENDED_SECONDS, five minutes by default. A value
// that is no decimal integer is refused on first use (logged) and the default kept.
std::int64_t ended_ms();

class LiveActivity {
public:
    os::Signal registration;
    os::Signal alert;
    os::Signal ended_signal;

    mg_proto::live_activity::LiveActivityState current() const;
    void set_current(mg_proto::live_activity::LiveActivityState state);

    void add_alert(ChatAlert alert);
    std::vector<ChatAlert> take_alerts();

    void add_ended(mg_proto::live_activity::LiveActivityEntry entry);
    // Drops the entries expired at `now`, then gives the rest in their order.
    std::vector<mg_proto::live_activity::LiveActivityEntry> ended(std::int64_t now);
    void clear_ended();

private:
    mutable std::mutex current_mutex_;
    mg_proto::live_activity::LiveActivityState current_;
    std::mutex alerts_mutex_;
    std::vector<ChatAlert> alerts_;
    std::mutex ended_mutex_;
    std::vector<mg_proto::live_activity::LiveActivityEntry> ended_;
};

} // namespace mgd::live_activity
