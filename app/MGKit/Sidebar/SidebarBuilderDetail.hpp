#pragma once
// Helpers shared by the builder's grouping and folder steps.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "MGKit/Sidebar/SidebarItem.hpp"

namespace mgkit::sidebar_detail {

// The segment under the path; the segment alone at the top.
inline std::string child(const std::string& path, const std::string& segment) {
    return path.empty() ? segment : path + "/" + segment;
}

inline std::int64_t latestActivity(const std::vector<SidebarItem>& items) {
    if (items.empty()) return 0;
    auto latest = items.front().workspace.lastActivityAt;
    for (const auto& i : items) latest = std::max(latest, i.workspace.lastActivityAt);
    return latest;
}

// A stable insertion sort: the group orders mix ranks and titles, which need not form a strict
// weak order when a lane is missing from the lane order, and the library sorts may then read
// past the range. Group counts are small.
template <class T, class Before>
void stableInsertionSort(std::vector<T>& v, Before before) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        auto j = i;
        while (j > 0 && before(v[i], v[j - 1])) --j;
        if (j != i) std::rotate(v.begin() + static_cast<std::ptrdiff_t>(j), v.begin() + static_cast<std::ptrdiff_t>(i),
                                v.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}


} // namespace mgkit::sidebar_detail
