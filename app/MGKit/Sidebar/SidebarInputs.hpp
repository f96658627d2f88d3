#pragma once
// Everything the sidebar lines are built from; the directory builds new lines only when these
// differ from the ones its remembered lines came from.

#include <set>
#include <string>
#include <vector>

#include "MGKit/Records/Projects.hpp"
#include "MGKit/Sidebar/SidebarDefinition.hpp"
#include "MGKit/Sidebar/SidebarItem.hpp"

namespace mgkit {

struct SidebarInputs {
    std::vector<SidebarItem> items;
    SidebarDefinition definition;
    std::vector<WorkspaceStatus> laneOrder;
    std::set<FolderKind> folders;
    std::set<std::string> collapsedGroups;
    friend bool operator==(const SidebarInputs&, const SidebarInputs&) = default;
};

} // namespace mgkit
