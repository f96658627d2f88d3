#pragma once
// Turns a line's step counts into horizontal offsets; the views supply both widths.

#include "MGKit/Sidebar/SidebarLine.hpp"

namespace mgkit {

struct SidebarIndentScale {
    double initial = 0; // one narrow step
    double step = 0;    // one tree level

    double width(int steps, int narrow) const { return (steps - narrow) * step + narrow * initial; }
    // The row's content within its block.
    double content(const SidebarLine& line) const { return width(line.indent(), line.narrowSteps); }
    // Where the row's tree guide starts.
    double guide(const SidebarLine& line) const {
        return content(line) - (line.tree ? line.tree->level() : 0) * step;
    }
    // The line's block frame.
    double block(const SidebarLine& line) const { return width(line.blockDepth, line.blockNarrowSteps); }
    friend bool operator==(const SidebarIndentScale&, const SidebarIndentScale&) = default;
};

} // namespace mgkit
