/*
 * Tracks the scroll offset of a tab strip against its content, container and margin. Each setter
 * edits a copy of the geometry and hands it to setGeometry, so one signal covers the whole change
 * and an equal result emits nothing.
 */
#include "MGKit/Workspace/TabStripScroll.hpp"

#include <algorithm>
#include <cmath>

namespace mgkit {

// The floor at lowest() keeps the range valid for std::clamp when the content is narrower than the
// container.
double TabStripGeometry::highest() const { return std::max(contentWidth - containerWidth + margin, lowest()); }

double sidewaysDelta(double dx, double dy, bool precise) {
    // The larger movement wins, and a tie goes to dx. An imprecise dy of -1 with no dx becomes
    // +16.
    const double d = std::abs(dx) >= std::abs(dy) ? dx : dy;
    return -d * (precise ? 1.0 : 16.0);
}

void TabStripScrollModel::setGeometry(TabStripGeometry g) {
    if (g == geometry_) return;
    geometry_ = g;
    emit geometryChanged();
}

void TabStripScrollModel::setContentWidth(double w) {
    auto g = geometry_;
    g.contentWidth = w;
    g.offset = std::clamp(g.offset, g.lowest(), g.highest());
    setGeometry(g);
}

void TabStripScrollModel::setContainerWidth(double w) {
    auto g = geometry_;
    g.containerWidth = w;
    g.offset = std::clamp(g.offset, g.lowest(), g.highest());
    setGeometry(g);
}

void TabStripScrollModel::setMargin(double m) {
    auto g = geometry_;
    // Must be read before the margin changes, since the new lowest() may differ.
    const bool atStart = g.offset == g.lowest();
    g.margin = m;
    if (atStart) g.offset = g.lowest();
    setGeometry(g);
}

double TabStripScrollModel::clamped(double offset) const {
    return std::clamp(offset, geometry_.lowest(), geometry_.highest());
}

void TabStripScrollModel::reportOffset(double offset) {
    auto g = geometry_;
    g.offset = offset;
    setGeometry(g);
}

bool TabStripScrollModel::scroll(double delta) {
    if (!geometry_.canScroll()) return false;
    auto g = geometry_;
    g.offset = clamped(g.offset + delta);
    setGeometry(g);
    return true;
}

void TabStripScrollModel::reveal(double x, double width) {
    // The visible content runs from offset to offset + container, in the chips' coordinates.
    const double left = x;
    // At offset 0 in a 300 wide container, a chip at 280 of width 100 ends at 380, so the offset
    // aims for 80.
    const double right = x + width;
    auto g = geometry_;
    if (left < g.offset)
        g.offset = clamped(left);
    else if (right > g.offset + g.containerWidth)
        g.offset = clamped(right - g.containerWidth);
    setGeometry(g);
}

} // namespace mgkit
