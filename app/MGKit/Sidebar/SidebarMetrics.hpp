#pragma once
// The lengths every sidebar view shares, in points: the gaps above lines, the insets and
// paddings of blocks and rows, the indent scale of the tree, and the heights of the rows the
// lines model lays out.

#include "MGKit/Sidebar/SidebarIndentScale.hpp"
#include "MGKit/Sidebar/SidebarLine.hpp"

namespace mgkit::SidebarMetrics {

inline constexpr double blockCornerRadius = 14;
inline constexpr double blockGap = 18;
inline constexpr double hostGap = 16;
inline constexpr double projectGap = 10;
inline constexpr double laneGap = 4;
inline constexpr double blockInset = 14;
inline constexpr double contentInset = 16;
inline constexpr double initialIndent = 6;
inline constexpr SidebarIndentScale indent{6, 20};
inline constexpr double blockPadding = 4;
inline constexpr double lineVerticalPadding = 4;
inline constexpr double sectionRuleSpacing = 4;
inline constexpr double sectionRuleTrailingInset = 20;
inline constexpr double selectionInset = 6;
// The tree guides: one level's column, the space before an icon, a row glyph's height.
inline constexpr double columnWidth = 20;
inline constexpr double iconGap = 4;
inline constexpr double glyphSize = 16;

// Row heights, vertical padding included.
inline constexpr double groupRowHeight = 26;
inline constexpr double sectionRowHeight = 32;
inline constexpr double itemRowHeight = 30;
inline constexpr double itemRowWithDetailHeight = 44;
inline constexpr double nodeRowHeight = 26;

// The spacing of lines shown as rows of a plain list, where each row carries its own gap.
inline constexpr double listBlockGap = 26;
inline constexpr double listHostGap = 22;
inline constexpr double listProjectGap = 16;
inline constexpr double listLaneGap = 4;
inline constexpr double listBlockPadding = 4;
inline constexpr double listSectionRuleSpacing = 6;
inline constexpr double listHeaderHeight = 30;
inline constexpr double listRowHeight = 44;
inline constexpr double listRowVerticalInset = 0;

// The space above a line of each gap kind but none, in one set of spacings.
constexpr double spaceAbove(SidebarGap kind, double lane, double group, double hostGroup, double block) {
    switch (kind) {
    case SidebarGap::none: return 0;
    case SidebarGap::lane: return lane;
    case SidebarGap::group: return group;
    case SidebarGap::hostGroup: return hostGroup;
    case SidebarGap::block: break;
    }
    return block;
}

// The space above a line of that gap kind; a block's own gap and padding come on top.
constexpr double gap(SidebarGap kind) { return spaceAbove(kind, laneGap, projectGap, hostGap, 0); }
// The space above a list row of that gap kind, a block's full gap included.
constexpr double listGap(SidebarGap kind) { return spaceAbove(kind, listLaneGap, listProjectGap, listHostGap, listBlockGap); }

// How far the line's block is indented.
inline double blockIndentWidth(const SidebarLine& line) { return indent.block(line); }

} // namespace mgkit::SidebarMetrics
