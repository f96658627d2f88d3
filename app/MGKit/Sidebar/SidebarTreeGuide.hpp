#pragma once
// The tree guide drawn at the left of a row: one flag per enclosing guided level (outermost
// first) telling whether that level's vertical line continues past the row, and whether the
// row is the last of its siblings.

#include <vector>

namespace mgkit {

struct SidebarTreeGuide {
    std::vector<bool> ancestors;
    bool isLast = false;

    int level() const { return static_cast<int>(ancestors.size()) + 1; }
    friend bool operator==(const SidebarTreeGuide&, const SidebarTreeGuide&) = default;
};

} // namespace mgkit
