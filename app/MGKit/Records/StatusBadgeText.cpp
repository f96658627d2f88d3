/*
 * Builds the pull request badge's text from its reference, state and age, and picks the tint for
 * the same state.
 */
#include "MGKit/Records/StatusBadgeText.hpp"

namespace mgkit::StatusBadgeText {

// Each limit is exclusive and the divisions drop the remainder: 5,400,000 ms is 90 minutes and
// reads "1 h ago". A moment in the future gives a negative difference, which the first test
// catches.
std::string elapsed(std::int64_t sinceMs, std::int64_t nowMs) {
    const auto d = nowMs - sinceMs;
    if (d < 60'000) return "just now";
    const auto minutes = d / 60'000;
    if (d < 3'600'000) return std::to_string(minutes) + " min ago";
    if (d < 86'400'000) return std::to_string(minutes / 60) + " h ago";
    return std::to_string(minutes / 1440) + " d ago";
}

// The age counts from `updatedAt` in all four states. Open and draft say "updated" before it,
// while merged and closed put it straight after the state.
std::string pullRequest(const PullRequest& pr, std::int64_t nowMs) {
    static constexpr const char* dot = " \u00b7 ";
    const auto age = elapsed(pr.updatedAt, nowMs);
    std::string status;
    switch (pr.state) {
    case PullRequestState::Merged: status = "merged " + age; break;
    case PullRequestState::Closed: status = "closed " + age; break;
    case PullRequestState::Open: status = std::string("open") + dot + "updated " + age; break;
    case PullRequestState::Draft: status = std::string("draft") + dot + "updated " + age; break;
    }
    return "PR " + reference(pr).toStdString() + dot + status;
}

} // namespace mgkit::StatusBadgeText

namespace mgkit {

// Closed leaves the switch for the final return, so red is also the fallback.
PaletteColor badgeColor(PullRequestState state) {
    switch (state) {
    case PullRequestState::Open: return PaletteColor::green;
    case PullRequestState::Draft: return PaletteColor::secondary;
    case PullRequestState::Merged: return PaletteColor::purple;
    case PullRequestState::Closed: break;
    }
    return PaletteColor::red;
}

} // namespace mgkit
