/*
 * Works out a lane drag from the block frames handed to the constructor. drag() turns the
 * pointer's translation into a clamped translation and a new lane order; target(), liftOffset()
 * and lines() read that result. The frames never change during the drag, so each drag() starts
 * from the original geometry and calls do not add up.
 */
#include "MGKit/Sidebar/SidebarLaneReorder.hpp"

#include <algorithm>

namespace mgkit {

SidebarLaneReorder::SidebarLaneReorder(WorkspaceStatus lane, std::vector<Block> blocks, double gap)
    : lane_(lane), blocks_(std::move(blocks)), gap_(gap) {
    for (const auto& b : blocks_) order_.push_back(b.lane);
}

const SidebarLaneReorder::Block* SidebarLaneReorder::dragged() const {
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.lane == lane_; });
    return it == blocks_.end() ? nullptr : &*it;
}

int SidebarLaneReorder::position(const std::vector<WorkspaceStatus>& order, WorkspaceStatus lane) {
    return static_cast<int>(std::find(order.begin(), order.end(), lane) - order.begin());
}

void SidebarLaneReorder::drag(double translation) {
    const auto* d = dragged();
    if (!d) return;
    const auto& first = blocks_.front();
    const auto& last = blocks_.back();
    // With A at 0–100 and B at 110–160, dragging A allows translations from 0 to 60, so 80 becomes
    // 60.
    const double lower = first.minY - d->minY;
    const double upper = (last.minY + last.height) - (d->minY + d->height);
    translation_ = std::min(upper, std::max(translation, lower));
    std::vector<WorkspaceStatus> others;
    std::size_t before = 0;
    for (const auto& b : blocks_) {
        if (b.lane == lane_) continue;
        others.push_back(b.lane);
        // The leading edge decides: the top edge against blocks that began above, the bottom edge
        // against those below. In the example A's bottom reaches 160, past B's middle at 135, so B
        // now comes before A.
        const double edge = d->minY > b.minY ? d->minY : d->minY + d->height;
        if (edge + translation_ > b.minY + 0.5 * b.height) ++before;
    }
    others.insert(others.begin() + static_cast<std::ptrdiff_t>(before), lane_);
    order_ = std::move(others);
}

std::optional<WorkspaceStatus> SidebarLaneReorder::target() const {
    // position() returns the order's size for a lane that has no block; the range check below
    // turns that into no target.
    const auto p = static_cast<std::size_t>(position(order_, lane_));
    if (p >= blocks_.size() || blocks_[p].lane == lane_) return std::nullopt;
    return blocks_[p].lane;
}

double SidebarLaneReorder::liftOffset() const {
    const auto* d = dragged();
    if (dropped_ || !d) return 0;
    const int p = position(order_, lane_);
    double sum = 0;
    for (const auto& b : blocks_) {
        if (b.lane == lane_) continue;
        const int q = position(order_, b.lane);
        const bool nowBefore = q < p, wasAbove = b.minY < d->minY;
        if (nowBefore == wasAbove) continue;
        // Sums how far the slot itself has moved. With a gap of 10, B going above A moves A's slot
        // by 50 + 10 = 60, so a translation of 60 leaves an offset of 0.
        sum += nowBefore ? b.height + gap_ : -(b.height + gap_);
    }
    return translation_ - sum;
}

std::vector<SidebarLine> SidebarLaneReorder::lines(const std::vector<SidebarLine>& lines) const {
    std::vector<WorkspaceStatus> present;
    for (auto l : order_)
        if (std::any_of(lines.begin(), lines.end(), [&](const SidebarLine& x) { return x.lane == l; }))
            present.push_back(l);
    auto isPresent = [&](const std::optional<WorkspaceStatus>& l) {
        return l && std::find(present.begin(), present.end(), *l) != present.end();
    };
    std::vector<SidebarLine> out;
    out.reserve(lines.size());
    std::size_t next = 0;
    for (const auto& line : lines) {
        if (!isPresent(line.lane)) {
            out.push_back(line);
        } else if (line.isBlockStart && next < present.size()) {
            // A surplus block of a lane already placed keeps its lines at their place.
            const auto lane = present[next++];
            for (const auto& l : lines)
                if (l.lane == lane) out.push_back(l);
        }
    }
    return out;
}

} // namespace mgkit
