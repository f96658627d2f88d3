#include "MGKit/Transcript/TranscriptParking.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mgkit {

void TranscriptParking::park(const std::string& rowId, std::size_t at) {
    parked_.insert(rowId);
    wereParked_.insert(rowId);
    holding_.erase(rowId);
    changedRows_.push_back(at);
}

void TranscriptParking::unpark(const std::string& rowId, std::size_t at) {
    parked_.erase(rowId);
    holding_.insert(rowId);
    changedRows_.push_back(at);
}

std::optional<std::vector<std::size_t>> TranscriptParking::takeChangedRows() {
    auto rows = std::exchange(changedRows_, {});
    if (std::exchange(allChanged_, false)) return std::nullopt;
    return rows;
}

void TranscriptParking::update(std::vector<std::string> rowIds, Mode mode) {
    // The same rows as last time leave nothing to drop.
    if (rowIds != rowIds_) {
        // Rows put in before the others (an earlier page) drop none.
        const bool prepended = rowIds.size() >= rowIds_.size() &&
                               std::equal(rowIds_.begin(), rowIds_.end(), rowIds.end() - std::ptrdiff_t(rowIds_.size()));
        rowIds_ = std::move(rowIds);
        allChanged_ = true;
        if (!parked_.empty() && !prepended) {
            const RowSet shown(rowIds_.begin(), rowIds_.end());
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
        if (parked_.empty()) break;
        holding_.insert(parked_.begin(), parked_.end());
        parked_.clear();
        allChanged_ = true;
        break;
    }
}

void TranscriptParking::parkAboveEnd() {
    const double limit = 2 * viewportHeight;
    if (!(limit > 0)) return;
    double below = 0;
    for (std::size_t i = rowIds_.size(); i-- > 0;) {
        const auto& id = rowIds_[i];
        auto h = heights_.find(id);
        if (h == heights_.end()) continue;
        const bool isParked = parked_.contains(id);
        if (below > limit && !isParked)
            park(id, i);
        else if (below <= limit && isParked)
            unpark(id, i);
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
    for (std::size_t i = 0; i < rowIds_.size(); ++i) {
        const auto& id = rowIds_[i];
        auto h = heights_.find(id);
        if (h == heights_.end()) continue;
        const double from = y, to = y + h->second;
        if (parked_.contains(id)) {
            if (to >= keepFrom && from <= keepTo) {
                unpark(id, i);
                changed = true;
            }
        } else if (from > farTo || to < farFrom) {
            // Parked only when found far away twice with the same height: a row still growing
            // (streamed text) or just measured stays built.
            auto before = passHeights_.find(id);
            if (before != passHeights_.end() && before->second == h->second) {
                park(id, i);
                changed = true;
            }
        }
        y = to;
    }
    // Only the heights measured since the last pass differ: copying every row's height on each
    // pass of a long chat cost a good part of a scroll step.
    for (const auto& id : measuredSincePass_)
        if (auto h = heights_.find(id); h != heights_.end()) passHeights_[id] = h->second;
    measuredSincePass_.clear();
    return changed;
}

void TranscriptParking::measured(const std::string& rowId, double height) {
    if (parked_.contains(rowId) || holding_.contains(rowId)) return;
    if (!std::isfinite(height) || height < 0) return;
    auto [it, added] = heights_.try_emplace(rowId, height);
    if (!added) {
        if (it->second == height) return;
        it->second = height;
    }
    measuredSincePass_.insert(rowId);
}

const double* TranscriptParking::heldHeight(const std::string& rowId) const {
    if (!holding_.contains(rowId)) return nullptr;
    auto h = heights_.find(rowId);
    return h == heights_.end() ? nullptr : &h->second;
}

bool TranscriptParking::reset() {
    const bool any = !parked_.empty() || !holding_.empty();
    if (any) allChanged_ = true;
    parked_.clear();
    holding_.clear();
    heights_.clear();
    passHeights_.clear();
    measuredSincePass_.clear();
    return any;
}

bool TranscriptParking::releaseHeld() {
    if (holding_.empty()) return false;
    holding_.clear();
    allChanged_ = true;
    return true;
}

} // namespace mgkit
