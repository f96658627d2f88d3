#pragma once
// The delegation tree: workspaces driven by an orchestrator workspace hang under its item.
// Within one project a delegated workspace shows only there; across projects it stays at its
// own place and a tracked copy (without its rows) shows under the orchestrator.

#include <functional>
#include <vector>

#include "MGKit/Sidebar/SidebarItem.hpp"

namespace mgkit {

struct SidebarTree {
    using Sort = std::function<std::vector<SidebarItem>(std::vector<SidebarItem>)>;
    // The items that are grouped as usual, each with its delegated workspaces nested (in the
    // order `sort` gives). Workspaces whose orchestrators form a loop within one project count
    // as having no orchestrator, so that none of them disappears.
    static std::vector<SidebarItem> roots(std::vector<SidebarItem> items, const Sort& sort);
};

} // namespace mgkit
