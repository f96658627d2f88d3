/*
 * Derives display facts from live-activity records and decides which shown activities stay. The
 * helpers are functions of their arguments alone, and the total is the sum of the ongoing and
 * ended counts. The clean-up groups activities by host and kind, ends the groups of unpaired hosts
 * and picks one survivor in each other group that has an activity still running. It returns that
 * decision as copies and changes no activity itself.
 */
#include "MGKit/Protocol/LiveActivity.hpp"

namespace mgkit {

using S = LiveActivityEntryState;

TimePoint fromMilliseconds(std::int64_t ms) {
    // Dividing as a double keeps the fraction, so 1500 gives 1.5 seconds; the cast then cuts it to
    // the clock's tick.
    auto seconds = std::chrono::duration<double>(static_cast<double>(ms) / 1000.0);
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(seconds));
}

namespace live_activity {

std::int64_t total(const LiveActivityState& s) { return ongoing(s) + ended(s); }
std::int64_t ongoing(const LiveActivityState& s) {
    // Widening the first count makes the whole sum run in 64 bits.
    return std::int64_t(s.running) + s.failed + s.monitoring + s.review;
}
std::int64_t ended(const LiveActivityState& s) { return std::int64_t(s.merged) + s.removed; }
// Ended work alone does not count: two merged entries with no glances give false.
bool isActive(const LiveActivityState& s) { return ongoing(s) > 0 || !s.glances.empty(); }

std::string id(const LiveActivityEntry& e) {
    if (e.sessionId) return *e.sessionId;
    if (e.workspaceId) return *e.workspaceId;
    return {};
}

bool isEnded(S s) { return s == S::Merged || s == S::Removed; }

WorkspaceStatus lane(S s) {
    switch (s) {
    case S::Review: return WorkspaceStatus::Review;
    case S::Merged:
    case S::Removed: return WorkspaceStatus::Done;
    // Needs-input, failed, working and monitoring land here, as would a state added later.
    default: return WorkspaceStatus::Doing;
    }
}

// With no default label, a compiler can warn about a state that has no icon here.
StateIcon stateIcon(S s) {
    switch (s) {
    case S::NeedsInput: return StateIcon::needsInput;
    case S::Failed: return StateIcon::failed;
    case S::Working: return StateIcon::doing;
    case S::Monitoring: return StateIcon::monitoring;
    case S::Review: return StateIcon::review;
    case S::Merged: return StateIcon::merged;
    case S::Removed: return StateIcon::removed;
    }
    return StateIcon::doing;
}

bool replacesChatAlerts(const LiveActivityRegistration& r) {
    return r.startToken.has_value() || r.activityTokens.agents.has_value();
}

// The reference lets a caller set or clear the token in place. Any kind other than Agents selects
// panels.
std::optional<std::string>& token(LiveActivityTokens& t, LiveActivityKind kind) {
    return kind == LiveActivityKind::Agents ? t.agents : t.panels;
}
const std::optional<std::string>& token(const LiveActivityTokens& t, LiveActivityKind kind) {
    return kind == LiveActivityKind::Agents ? t.agents : t.panels;
}

} // namespace live_activity

LiveActivityCleanup LiveActivityCleanup::decide(const std::vector<ShownLiveActivity>& activities,
                                                const std::set<std::string>& pairedHostIds,
                                                const std::map<std::string, LiveActivityTokens>& registeredTokens) {
    LiveActivityCleanup out;
    std::map<LiveActivityKey, std::vector<const ShownLiveActivity*>> groups;
    // The groups point into the input vector, which must stay unchanged until the results are
    // copied out.
    for (const auto& a : activities) groups[a.key()].push_back(&a);
    for (const auto& [key, group] : groups) {
        if (!pairedHostIds.count(key.hostId)) {
            for (const auto* a : group) out.ended.push_back(*a);
            continue;
        }
        std::vector<const ShownLiveActivity*> candidates;
        for (const auto* a : group)
            if (!a->isEnded) candidates.push_back(a);
        // All in this group have ended already, so none is kept or listed.
        if (candidates.empty()) continue;
        std::optional<std::string> registered;
        if (auto it = registeredTokens.find(key.hostId); it != registeredTokens.end())
            registered = live_activity::token(it->second, key.kind);
        const ShownLiveActivity* chosen = nullptr;
        // An activity holding the registered token wins even over one with a later stale date. If
        // none matches, the date decides.
        if (registered)
            for (const auto* c : candidates)
                if (c->pushToken && *c->pushToken == *registered) {
                    chosen = c;
                    break;
                }
        if (!chosen) {
            // The latest stale date; no date is the earliest, and ties keep the first.
            chosen = candidates.front();
            // The strict comparison keeps the first of equal dates: with none, 10:00, 12:00 and
            // 12:00 the third is chosen.
            for (const auto* c : candidates)
                if (c->staleDate && (!chosen->staleDate || *c->staleDate > *chosen->staleDate)) chosen = c;
        }
        out.kept.emplace(key, *chosen);
        // Runs over the whole group, so activities that had already ended are listed too. Matching
        // is by id, so an entry sharing the chosen id is left out.
        for (const auto* a : group)
            if (a->id != chosen->id) out.ended.push_back(*a);
    }
    return out;
}

} // namespace mgkit
