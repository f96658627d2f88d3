#pragma once
// Flattens the sidebar tree into lines: groups, workspace items and the sub-agents, chats,
// panels and delegated workspaces under items. Top-level groups and status lanes become framed
// blocks; groups drawn flat add narrow steps instead of tree levels.

#include <set>
#include <string>
#include <vector>

#include "MGKit/Sidebar/SidebarBlock.hpp"
#include "MGKit/Sidebar/SidebarLine.hpp"
#include "MGKit/Sidebar/SidebarNode.hpp"

namespace mgkit {

struct SidebarLayout {
    // `collapsed`: group ids (their children are hidden) and item tree keys ("tree:" and the
    // item's id: its sub-agents, chats, panels and delegated workspaces are hidden).
    static std::vector<SidebarLine> lines(const std::vector<SidebarNode>& nodes, const std::set<std::string>& collapsed);
    static std::vector<SidebarBlock> blocks(const std::vector<SidebarLine>& lines);
};

} // namespace mgkit
