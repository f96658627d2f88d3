#include "MGKit/Transcript/TranscriptParking.hpp"

#include <cmath>

namespace mgkit {

void TranscriptParking::park(const std::string& rowId) {
    parked_.insert(rowId);
    wereParked_.insert(rowId);
    holding_.erase(rowId);
}

void TranscriptParking::unpark(const std::string& rowId) {
    parked_.erase(rowId);
    holding_.insert(rowId);
}

void TranscriptParking::update(std::vector<std::string> rowIds, Mode mode) {
    // The same rows as last time leave nothing to drop.
    if (rowIds != rowIds_) {
        rowIds_ = std::move(rowIds);
        if (!parked_.empty()) {
            const std::set<std::string> shown(rowIds_.begin(), rowIds_.end());
            std::erase_if(parked_, [&](const std::string& id) { return !shown.contains(id); });
        }
    }
    update(mode);
}

void TranscriptParking::update(Mode mode) {
    mode_ = mode;
    switch (mode) {
    case Mode::end:
        parkAboveEnd();
        break;
    case Mode::view:
        break;
    case Mode::off:
        holding_.insert(parked_.begin(), parked_.end());
        parked_.clear();
        break;
    }
}

void TranscriptParking::parkAboveEnd() {
    const double limit = 2 * viewportHeight;
    if (!(limit > 0)) return;
    double below = 0;
    for (auto it = rowIds_.rbegin(); it != rowIds_.rend(); ++it) {
        auto h = heights_.find(*it);
        if (h == heights_.end()) continue;
        const bool isParked = parked_.contains(*it);
        if (below > limit && !isParked)
            park(*it);
        else if (below <= limit && isParked)
            unpark(*it);
        below += h->second;
    }
}

bool TranscriptParking::scrolled(double visibleTop) {
    visibleTop_ = visibleTop;
    if (mode_ == Mode::view && std::abs(visibleTop - passTop_) >= 0.5 * viewportHeight) return parkAroundView();
    return false;
}

bool TranscriptParking::parkAroundView() {
    const double v = viewportHeight;
    if (!(v > 0)) return false;
    const double top = visibleTop_;
    passTop_ = top;
    const double keepFrom = top - v, keepTo = top + 2 * v;
    const double farFrom = top - 3 * v, farTo = top + 4 * v;
    bool changed = false;
    double y = 0;
    for (const auto& id : rowIds_) {
        auto h = heights_.find(id);
        if (h == heights_.end()) continue;
        const double from = y, to = y + h->second;
        if (parked_.contains(id)) {
            if (to >= keepFrom && from <= keepTo) {
                unpark(id);
                changed = true;
            }
        } else if (from > farTo || to < farFrom) {
            // Parked only when found far away twice with the same height: a row still growing
            // (streamed text) or just measured stays built.
            auto before = passHeights_.find(id);
            if (before != passHeights_.end() && before->second == h->second) {
                park(id);
                changed = true;
            }
        }
        y = to;
    }
    passHeights_ = heights_;
    return changed;
}

void TranscriptParking::measured(const std::string& rowId, double height) {
    if (parked_.contains(rowId) || holding_.contains(rowId)) return;
    if (!std::isfinite(height) || height < 0) return;
    heights_[rowId] = height;
}

const double* TranscriptParking::heldHeight(const std::string& rowId) const {
    if (!holding_.contains(rowId)) return nullptr;
    auto h = heights_.find(rowId);
    return h == heights_.end() ? nullptr : &h->second;
}

bool TranscriptParking::reset() {
    const bool any = !parked_.empty() || !holding_.empty();
    parked_.clear();
    holding_.clear();
    heights_.clear();
    passHeights_.clear();
    return any;
}

bool TranscriptParking::releaseHeld() {
    if (holding_.empty()) return false;
    holding_.clear();
    return true;
}

} // namespace mgkit
