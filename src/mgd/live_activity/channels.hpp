#pragma once
// One phone live activity per kind ("agents", "panels"): when to start, update, refresh and end
// it on every registered phone, and the message each phone gets. Times are passed in (ms since
// the Unix epoch), never read here.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "mg_proto/domain/host.hpp"
#include "mg_proto/live_activity/push.hpp"
#include "mg_proto/live_activity/registration.hpp"
#include "mg_proto/live_activity/state.hpp"

namespace mgd::app {
class App;
}

namespace mgd::live_activity {

namespace la = mg_proto::live_activity;

inline constexpr std::int64_t refresh_ms = 1'800'000;
inline constexpr std::int64_t spacing_ms = 5'000;
inline constexpr std::int64_t retitle_ms = 2'000;
inline constexpr std::int64_t agents_end_delay_ms = 240'000;

enum class Change : std::uint8_t { Minor, Retitled, Significant };

// running + failed + monitoring + review is not 0, or there are glances.
bool shows(const la::LiveActivityState& content);
// The made alert's body: counts with their labels, then the glance titles, joined with " · ".
std::string summary(const la::LiveActivityState& content);

struct Planner {
    std::optional<std::int64_t> last_sent;
    std::optional<std::int64_t> retitle_start;
    std::optional<la::LiveActivityState> last_content;
    std::int64_t end_delay = 0;
    bool active = false;

    Change change(la::LiveActivityEvent event, const la::LiveActivityState& content) const;
    void record(la::LiveActivityEvent event, const la::LiveActivityState& content, std::int64_t now);
};

struct Pushed {
    std::set<std::string> started;
    std::map<std::string, std::string> tokens;
};

struct Delivery {
    la::LiveActivityState content;
    std::string host_id;
    std::string host_name;
    la::LiveActivityKind kind = la::LiveActivityKind::Agents;
    std::optional<la::LiveActivityAlert> alert;
    std::int64_t timestamp = 0; // whole seconds
    std::uint8_t priority = 5;
};

la::LiveActivityPush push(la::LiveActivityEvent event, std::string token,
                          const la::LiveActivityRegistration& registration, const Delivery& delivery);

struct Idle {};
struct Sent {
    la::LiveActivityEvent event;
};
struct Wait {
    std::int64_t until;
};
using Advance = std::variant<Idle, Sent, Wait>;

class Channel {
public:
    // Active from the start when a phone still holds an activity token of the kind.
    static Channel make(app::App& app, la::LiveActivityKind kind);

    // Store failures are thrown.
    Advance advance(app::App& app, const la::LiveActivityState& state, std::int64_t now);
    void send(app::App& app, la::LiveActivityEvent event, const la::LiveActivityState& content, std::uint8_t priority,
              std::optional<la::LiveActivityAlert> alert, std::int64_t now);

    Planner planner;
    Pushed pushed;
    la::LiveActivityKind kind = la::LiveActivityKind::Agents;
};

} // namespace mgd::live_activity
