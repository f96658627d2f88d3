#pragma once
// A framed run of sidebar lines under one top-level group or one status lane.

#include <optional>
#include <string>

#include "MGKit/Records/Projects.hpp"

namespace mgkit {

struct SidebarBlock {
    std::string id; // the block's group id
    std::optional<WorkspaceStatus> lane;
    friend bool operator==(const SidebarBlock&, const SidebarBlock&) = default;
};

} // namespace mgkit
