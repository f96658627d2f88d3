#pragma once
// One row of the flattened sidebar, carrying all a row view needs to place itself without
// looking at its neighbours: depth, tree guide, stem, block membership, narrow steps and the
// space to leave above it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "MGKit/Sidebar/SidebarNode.hpp"
#include "MGKit/Sidebar/SidebarTreeGuide.hpp"

namespace mgkit {

// The kind of space above a row.
enum class SidebarGap : std::uint8_t { none, lane, group, hostGroup, block };

struct SidebarLine {
    using Content = std::variant<SidebarGroup, SidebarItem, SidebarSubagent, SidebarChat, SidebarPanel>;

    std::string id; // unique within one layout
    Content content;
    int depth = 0;
    std::optional<SidebarTreeGuide> tree;
    bool hasStem = false; // the next line is this row's first child drawn with a guide
    std::optional<std::string> blockId;
    std::optional<WorkspaceStatus> lane;
    int blockDepth = 0;
    int narrowSteps = 0; // inside a block, counted from the block's first line
    int blockNarrowSteps = 0;
    bool isBlockStart = false;
    bool isBlockEnd = false;
    SidebarGap gap = SidebarGap::none;

    int indent() const { return depth - blockDepth; }
    int guideIndent() const { return tree ? indent() - tree->level() : indent(); }

    const SidebarGroup* group() const { return std::get_if<SidebarGroup>(&content); }
    const SidebarItem* item() const { return std::get_if<SidebarItem>(&content); }
    const SidebarSubagent* subagent() const { return std::get_if<SidebarSubagent>(&content); }
    const SidebarChat* chat() const { return std::get_if<SidebarChat>(&content); }
    const SidebarPanel* panel() const { return std::get_if<SidebarPanel>(&content); }

    friend bool operator==(const SidebarLine&, const SidebarLine&) = default;
};

} // namespace mgkit
