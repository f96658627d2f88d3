#include "MGKit/Transcript/TranscriptMediaGate.hpp"

#include <cmath>

namespace mgkit {

namespace {

// A row that only touches a window's edge lies outside it; a row of no height inside it lies in it.
bool overlaps(double from, double to, double windowFrom, double windowTo) {
    return from < windowTo && (to > windowFrom || (to == from && from >= windowFrom));
}

} // namespace

bool TranscriptMediaGate::place(std::span<const std::string> rowIds, const std::unordered_map<std::string, double>& heights,
                                double entriesTop, double visibleTop, double viewportHeight) {
    placedTop_ = visibleTop;
    placedViewport_ = viewportHeight;
    std::unordered_map<std::string, MediaReach> next;
    next.reserve(rowIds.size());
    const double v = viewportHeight;
    double y = entriesTop;
    for (const auto& id : rowIds) {
        const auto h = heights.find(id);
        const double height = h != heights.end() ? h->second : 0;
        auto reach = MediaReach::none;
        // A row not measured yet (just built, its place not known) waits for its height.
        if (v > 0 && h != heights.end()) {
            if (overlaps(y, y + height, visibleTop - bytesAbove * v, visibleTop + (1 + bytesBelow) * v))
                reach = MediaReach::bytes;
            else if (overlaps(y, y + height, visibleTop - headerAbove * v, visibleTop + (1 + headerBelow) * v))
                reach = MediaReach::header;
        }
        next.emplace(id, reach);
        y += height;
    }
    const bool changed = next != reach_;
    reach_ = std::move(next);
    return changed;
}

MediaReach TranscriptMediaGate::reach(const std::string& rowId) const {
    const auto it = reach_.find(rowId);
    return it != reach_.end() ? it->second : MediaReach::none;
}

bool TranscriptMediaGate::isDue(double visibleTop, double viewportHeight) const {
    if (viewportHeight != placedViewport_ || !placedTop_) return true;
    return std::abs(visibleTop - *placedTop_) >= placeStep * viewportHeight;
}

void TranscriptMediaGate::reset() {
    reach_.clear();
    placedTop_.reset();
    placedViewport_ = 0;
}

} // namespace mgkit
