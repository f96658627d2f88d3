#pragma once
// The short texts of the pinned-project badge and of a workspace's pull or merge request badge.

#include <cstdint>
#include <string>

#include "MGKit/Records/Projects.hpp"

namespace mgkit::StatusBadgeText {

inline constexpr const char* pinnedProject = "Pinned project";

// The age of a moment in milliseconds since 1970, at `nowMs`; the future is "just now".
std::string elapsed(std::int64_t sinceMs, std::int64_t nowMs);
std::string pullRequest(const PullRequest& pr, std::int64_t nowMs);

} // namespace mgkit::StatusBadgeText

namespace mgkit {

// The pull-request badge's tint: green open, secondary draft, purple merged, red closed.
PaletteColor badgeColor(PullRequestState state);

} // namespace mgkit
