/*
 * Works out sidebar lane orders and picks the preferences to use. Moving a lane and finding its
 * neighbour both start from the completed order, so a stored order with gaps behaves like a full
 * one.
 */
#include "MGKit/Records/Interface.hpp"

#include <algorithm>

#include "MGKit/Records/Projects.hpp"

namespace mgkit {

const QString& browserExtensionURL() {
    static const QString url = QStringLiteral("https://chromewebstore.google.com/search/Claude");
    return url;
}

std::vector<WorkspaceStatus> lanes(const UserPreferences& preferences) {
    // A stored order of just done becomes done, doing, review.
    auto out = preferences.laneOrder;
    for (auto s : allLanes)
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    return out;
}

UserPreferences moving(const UserPreferences& preferences, WorkspaceStatus moving, WorkspaceStatus target,
                       std::int64_t at) {
    auto order = lanes(preferences);
    // Taken before the erase, which yields the after-or-before rule. From doing, review, done,
    // moving doing onto review (position 1) gives review, doing, done; moving done onto review
    // gives doing, done, review.
    const auto position = static_cast<std::size_t>(std::find(order.begin(), order.end(), target) - order.begin());
    std::erase(order, moving);
    // A lane order that names a status twice can point past the shortened list: it goes last.
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(position, order.size())), moving);
    return UserPreferences{std::move(order), preferences.archiveAfterSecs, at};
}

std::optional<WorkspaceStatus> lane(const UserPreferences& preferences, int offset, WorkspaceStatus status) {
    const auto order = lanes(preferences);
    const auto found = std::find(order.begin(), order.end(), status);
    if (found == order.end()) return std::nullopt;
    const auto at = (found - order.begin()) + offset;
    // There is no wrapping: a step past either end gives none.
    if (at < 0 || at >= static_cast<std::ptrdiff_t>(order.size())) return std::nullopt;
    return order[static_cast<std::size_t>(at)];
}

UserPreferences newest(const std::vector<UserPreferences>& all) {
    // The empty lane order is enough, since lanes() fills in the missing ones.
    if (all.empty()) return UserPreferences{{}, defaultArchiveAfterSecs, 0};
    const UserPreferences* best = &all.front();
    for (const auto& p : all)
        if (p.updatedAt > best->updatedAt) best = &p;
    return *best;
}

} // namespace mgkit
