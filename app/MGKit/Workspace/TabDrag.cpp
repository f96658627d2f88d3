/*
 * Holds the dragged tab and the hovered target as two separate values that signal only on a real
 * change. Targets set and clear the hover, and preview answers for a pane only while both values
 * are present.
 */
#include "MGKit/Workspace/TabDrag.hpp"

namespace mgkit {

std::size_t insertionIndex(const std::vector<std::optional<double>>& midpoints, double x) {
    std::size_t count = 0;
    for (const auto& m : midpoints)
        if (m && *m < x) ++count;
    // With midpoints 50, none and 150, an x of 150 gives 1: the unmeasured chip is skipped and an
    // equal midpoint does not count.
    return count;
}

void TabDragModel::setDraggedTab(std::optional<WorkspaceTab> tab) {
    if (tab == draggedTab_) return;
    draggedTab_ = std::move(tab);
    emit draggedTabChanged();
}

void TabDragModel::setDrop(std::optional<PaneDrop> drop) {
    if (drop == drop_) return;
    drop_ = std::move(drop);
    emit dropChanged();
}

std::optional<PanePlacement> TabDragModel::preview(const std::string& paneId) const {
    if (!draggedTab_ || !drop_ || drop_->paneId != paneId) return std::nullopt;
    return drop_->placement;
}

void TabDragModel::exit(const std::string& paneId, PanePlacement::Case kind) {
    if (drop_ && drop_->paneId == paneId && drop_->placement.kind == kind) setDrop(std::nullopt);
}

std::optional<WorkspaceTab> TabDragModel::draggedPlacedPanel(const WorkspaceLayout& layout) const {
    if (!draggedTab_ || !draggedTab_->isAgentPanel() || !layout.panes || !layout.panes->contains(*draggedTab_))
        return std::nullopt;
    return draggedTab_;
}

void TabDragModel::finish() {
    setDraggedTab(std::nullopt);
    setDrop(std::nullopt);
}

} // namespace mgkit
