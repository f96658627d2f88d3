#pragma once
// The app's side of the host's live-activity records (declared once in mg_proto): totals, the
// part of a state each activity shows, lanes and icons of entry states, and the clean-up that
// decides which of the activities a device shows to keep.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MGKit/Protocol/StateIcon.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/live_activity/registration.hpp"
#include "mg_proto/live_activity/state.hpp"

namespace mgkit {

using LiveActivityState = mg_proto::live_activity::LiveActivityState;
using LiveActivityEntry = mg_proto::live_activity::LiveActivityEntry;
using LiveActivityGlance = mg_proto::live_activity::LiveActivityGlance;
using LiveActivityEntryState = mg_proto::live_activity::LiveActivityEntryState;
using LiveActivityPlace = mg_proto::live_activity::LiveActivityPlace;
using LiveActivityKind = mg_proto::live_activity::LiveActivityKind;
using LiveActivityRegistration = mg_proto::live_activity::LiveActivityRegistration;
using LiveActivityTokens = mg_proto::live_activity::LiveActivityTokens;
using WorkspaceStatus = mg_proto::domain::WorkspaceStatus;
using TimePoint = std::chrono::system_clock::time_point;

// Milliseconds since 1970 as a point in time (the integer divided by 1000 as a double).
TimePoint fromMilliseconds(std::int64_t ms);

namespace live_activity {

inline LiveActivityState empty() { return {}; }
std::int64_t total(const LiveActivityState& s);
std::int64_t ongoing(const LiveActivityState& s);
std::int64_t ended(const LiveActivityState& s);
// Something is going on, or a panel shows a glance.
bool isActive(const LiveActivityState& s);

// sessionId, else workspaceId, else empty.
std::string id(const LiveActivityEntry& e);
inline TimePoint sinceDate(const LiveActivityEntry& e) { return fromMilliseconds(e.since); }

bool isEnded(LiveActivityEntryState s);
WorkspaceStatus lane(LiveActivityEntryState s);
StateIcon stateIcon(LiveActivityEntryState s);

// A start token or an agents token: the device's live activity stands in for chat alerts.
bool replacesChatAlerts(const LiveActivityRegistration& r);
std::optional<std::string>& token(LiveActivityTokens& t, LiveActivityKind kind);
const std::optional<std::string>& token(const LiveActivityTokens& t, LiveActivityKind kind);

} // namespace live_activity

struct LiveActivityKey {
    std::string hostId;
    LiveActivityKind kind = LiveActivityKind::Agents;
    friend auto operator<=>(const LiveActivityKey&, const LiveActivityKey&) = default;
};

// One live activity as a device shows it.
struct ShownLiveActivity {
    std::string id;
    std::string hostId;
    LiveActivityKind kind = LiveActivityKind::Agents;
    std::optional<std::string> pushToken;
    std::optional<TimePoint> staleDate;
    bool isEnded = false;

    LiveActivityKey key() const { return {hostId, kind}; }
    friend bool operator==(const ShownLiveActivity&, const ShownLiveActivity&) = default;
};

// Per host and kind the one activity to keep; every other one is to be ended.
struct LiveActivityCleanup {
    std::map<LiveActivityKey, ShownLiveActivity> kept;
    std::vector<ShownLiveActivity> ended;

    static LiveActivityCleanup decide(const std::vector<ShownLiveActivity>& activities,
                                      const std::set<std::string>& pairedHostIds,
                                      const std::map<std::string, LiveActivityTokens>& registeredTokens);
    friend bool operator==(const LiveActivityCleanup&, const LiveActivityCleanup&) = default;
};

} // namespace mgkit
