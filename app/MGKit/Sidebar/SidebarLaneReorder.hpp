#pragma once
// One drag of a status lane's block, from lift to drop: made from the blocks' measured frames,
// it follows the pointer's vertical translation and gives the lane order a drop would make, the
// offset at which the lifted block is drawn, the lane it would land before, and the lines in
// the dragged order.

#include <optional>
#include <vector>

#include "MGKit/Records/Projects.hpp"
#include "MGKit/Sidebar/SidebarLine.hpp"

namespace mgkit {

class SidebarLaneReorder {
public:
    struct Block {
        WorkspaceStatus lane = WorkspaceStatus::Doing;
        double minY = 0, height = 0;
        friend bool operator==(const Block&, const Block&) = default;
    };

    // `blocks`: on-screen order, at most one per lane, one of them `lane`'s (none: nothing moves).
    SidebarLaneReorder(WorkspaceStatus lane, std::vector<Block> blocks, double gap);

    WorkspaceStatus lane() const { return lane_; }
    const std::vector<Block>& blocks() const { return blocks_; }
    double gap() const { return gap_; }
    double translation() const { return translation_; }
    const std::vector<WorkspaceStatus>& order() const { return order_; }
    bool isDropped() const { return dropped_; }

    // Clamps the translation so the block stays between the first block's top and the last
    // block's bottom, and places the lane before the blocks whose middle it passed.
    void drag(double translation);
    void drop() { dropped_ = true; }
    // The lane whose place the dragged one takes; none while it is at its own place.
    std::optional<WorkspaceStatus> target() const;
    // Where the lifted block is drawn relative to its new slot: under the pointer, 0 once dropped.
    double liftOffset() const;
    // The lines with the lane blocks in `order`; lines of no lane stay where they are.
    std::vector<SidebarLine> lines(const std::vector<SidebarLine>& lines) const;

    friend bool operator==(const SidebarLaneReorder&, const SidebarLaneReorder&) = default;

private:
    const Block* dragged() const;
    static int position(const std::vector<WorkspaceStatus>& order, WorkspaceStatus lane);

    WorkspaceStatus lane_;
    std::vector<Block> blocks_;
    double gap_ = 0;
    double translation_ = 0;
    std::vector<WorkspaceStatus> order_;
    bool dropped_ = false;
};

} // namespace mgkit
