#pragma once
// Where the panes of a pane tree stand in the screen's area: each split divides its room at a
// fraction the user moves with the divider (kept on screen only, never stored), each side kept
// at least as large as its own panes need while the room allows.

#include <map>
#include <string>
#include <vector>

#include "MGKit/Layout/WorkspaceLayout.hpp"

namespace mgkit {

inline constexpr double paneMinWidth = 260;
inline constexpr double paneMinHeight = 200; // the tab bar over 160 points of content
inline constexpr double dividerThickness = 1;

// 260 a pane; side by side the sum and the divider, stacked the wider.
double minWidth(const PaneTree& tree);
double minHeight(const PaneTree& tree);

struct Frame {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Frame&, const Frame&) = default;
};

struct PaneFrame {
    std::string paneId;
    Frame frame;
    friend bool operator==(const PaneFrame&, const PaneFrame&) = default;
};

struct DividerFrame {
    std::string path; // the split's place in the tree: "" the root, then "0"/"1" per level
    SplitAxis axis = SplitAxis::horizontal;
    Frame frame;
    Frame split; // the room the split divides
    friend bool operator==(const DividerFrame&, const DividerFrame&) = default;
};

struct PaneGeometry {
    std::vector<PaneFrame> panes; // in the tree's pane order
    std::vector<DividerFrame> dividers;
};

// Splits without a fraction divide in the middle.
PaneGeometry layoutPanes(const PaneTree& tree, double width, double height,
                         const std::map<std::string, double>& fractions);
// The fraction a divider dragged to `position` (along its axis, in the area's coordinates) sets.
double dividerFraction(const DividerFrame& divider, double position);

} // namespace mgkit
