/*
 * Divides a rectangle among the leaves of a pane tree and turns a divider's position back into a
 * fraction. layoutPanes starts the recursion in place, where each split takes its limits from the
 * minimum sizes of its two subtrees. Each divider is stored with the room its split divides, so
 * dividerFraction can invert the calculation without the tree. The fractions belong to the caller,
 * keyed by the split's path.
 */
#include "MGKit/Workspace/PaneGeometry.hpp"

#include <algorithm>

namespace mgkit {

// Two panes side by side need 260 + 260 + 1 = 521; the same two stacked need 260.
double minWidth(const PaneTree& tree) {
    if (!tree.isSplit()) return paneMinWidth;
    const double a = minWidth(tree.first()), b = minWidth(tree.second());
    return tree.axis() == SplitAxis::horizontal ? a + b + dividerThickness : std::max(a, b);
}

double minHeight(const PaneTree& tree) {
    if (!tree.isSplit()) return paneMinHeight;
    const double a = minHeight(tree.first()), b = minHeight(tree.second());
    return tree.axis() == SplitAxis::vertical ? a + b + dividerThickness : std::max(a, b);
}

namespace {

void place(const PaneTree& tree, Frame room, const std::string& path, const std::map<std::string, double>& fractions,
           PaneGeometry& out) {
    if (const auto* pane = tree.leaf()) {
        out.panes.push_back({pane->id, room});
        return;
    }
    const bool across = tree.axis() == SplitAxis::horizontal;
    const double length = (across ? room.width : room.height) - dividerThickness;
    const double lo = across ? minWidth(tree.first()) : minHeight(tree.first());
    const double hi = length - (across ? minWidth(tree.second()) : minHeight(tree.second()));
    auto f = fractions.find(path);
    // In a room 1001 wide, length is 1000 and two single panes give limits of 260 and 740, so a
    // fraction of 0.9 asks for 900 and gets 740.
    double first = length * (f == fractions.end() ? 0.5 : f->second);
    // Too little room for both minimums: the middle, so neither side vanishes.
    first = lo <= hi ? std::clamp(first, lo, hi) : length / 2;
    // A room thinner than the divider makes length negative, which must not become a negative
    // size.
    first = std::max(0.0, first);
    Frame a = room, b = room, d = room;
    if (across) {
        a.width = first;
        d.x = room.x + first;
        d.width = dividerThickness;
        b.x = d.x + dividerThickness;
        b.width = std::max(0.0, room.width - first - dividerThickness);
    } else {
        a.height = first;
        d.y = room.y + first;
        d.height = dividerThickness;
        b.y = d.y + dividerThickness;
        b.height = std::max(0.0, room.height - first - dividerThickness);
    }
    place(tree.first(), a, path + "0", fractions, out);
    out.dividers.push_back({path, tree.axis(), d, room});
    place(tree.second(), b, path + "1", fractions, out);
}

} // namespace

PaneGeometry layoutPanes(const PaneTree& tree, double width, double height,
                         const std::map<std::string, double>& fractions) {
    PaneGeometry out;
    place(tree, Frame{0, 0, std::max(0.0, width), std::max(0.0, height)}, "", fractions, out);
    return out;
}

double dividerFraction(const DividerFrame& divider, double position) {
    const bool across = divider.axis == SplitAxis::horizontal;
    const double start = across ? divider.split.x : divider.split.y;
    const double length = (across ? divider.split.width : divider.split.height) - dividerThickness;
    if (length <= 0) return 0.5;
    // The result ignores the panes' minimums; place applies them at the next layout. With a start
    // of 0 and a length of 1000, position 250 gives 0.25.
    return std::clamp((position - start) / length, 0.0, 1.0);
}

} // namespace mgkit
