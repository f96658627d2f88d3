#pragma once
// The chat and panel rows that hang under a workspace's sidebar item, read from one host.

#include <string>
#include <vector>

#include "MGKit/Sidebar/SidebarItem.hpp"

namespace mgkit {

class HostModel;

// One row per chat tab of the workspace, in tab order, each with its running sub-agents and the
// panels scoped to it.
std::vector<SidebarChat> sidebarChats(const HostModel& host, const std::string& workspaceId);
// The workspace's own panels, then its project's; a chat's panels hang under that chat.
std::vector<SidebarPanel> sidebarPanels(const HostModel& host, const std::string& workspaceId);

} // namespace mgkit
