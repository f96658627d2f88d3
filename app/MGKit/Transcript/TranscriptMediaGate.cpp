#include "MGKit/Transcript/TranscriptMediaGate.hpp"

#include <algorithm>
#include <cmath>

namespace mgkit {

namespace {

// A row that only touches a window's edge lies outside it; a row of no height inside it lies in it.
bool overlaps(double from, double to, double windowFrom, double windowTo) {
    return from < windowTo && (to > windowFrom || (to == from && from >= windowFrom));
}

} // namespace

void TranscriptMediaGate::setRows(std::span<const std::string> rowIds, const Heights& heights) {
    rows_.set(rowIds);
    fill(rows_.size(), heights);
    reach_.assign(rows_.size(), MediaReach::none);
    near_ = {0, 0};
    placed_ = false;
    synced_ = true;
}

bool TranscriptMediaGate::putBefore(std::span<const std::string> rowIds, const Heights& heights) {
    const auto k = synced_ ? rows_.set(rowIds) : std::nullopt;
    if (!k) {
        setRows(rowIds, heights);
        return false;
    }
    fill(*k, heights);
    reach_.insert(reach_.begin(), *k, MediaReach::none);
    near_ = {near_.first + *k, near_.second + *k};
    return true;
}

// The first `fresh` rows' heights looked up (all rows' when they are all of them), the others'
// kept, moved down; the sum tree built again.
void TranscriptMediaGate::fill(std::size_t fresh, const Heights& heights) {
    const std::size_t n = rows_.size();
    const auto& ids = rows_.ids();
    if (fresh == n) {
        heights_.assign(n, 0);
        measured_.assign(n, false);
    } else {
        heights_.insert(heights_.begin(), fresh, 0);
        measured_.insert(measured_.begin(), fresh, false);
    }
    for (std::size_t i = 0; i < fresh; ++i) {
        if (auto h = heights.find(ids[i]); h != heights.end()) {
            heights_[i] = h->second;
            measured_[i] = true;
        }
    }
    leaves_ = 1;
    while (leaves_ < n) leaves_ *= 2;
    tree_.assign(2 * leaves_, 0);
    std::copy(heights_.begin(), heights_.end(), tree_.begin() + std::ptrdiff_t(leaves_));
    for (std::size_t i = leaves_; i-- > 1;) tree_[i] = tree_[2 * i] + tree_[2 * i + 1];
}

void TranscriptMediaGate::measured(const std::string& rowId, const double* height) {
    const auto at = rows_.of(rowId);
    if (!at) return;
    measured_[*at] = height != nullptr;
    setHeight(*at, height ? *height : 0);
}

void TranscriptMediaGate::setHeight(std::size_t at, double height) {
    if (heights_[at] == height) return;
    heights_[at] = height;
    std::size_t node = leaves_ + at;
    tree_[node] = height;
    for (node /= 2; node >= 1; node /= 2) tree_[node] = tree_[2 * node] + tree_[2 * node + 1];
}

double TranscriptMediaGate::rowsHeight() const { return tree_.empty() ? 0 : tree_[1]; }

double TranscriptMediaGate::sumBefore(std::size_t end) const {
    // The left neighbours of the path from the leaf `end` up.
    if (end >= leaves_) return rowsHeight();
    double sum = 0;
    for (std::size_t node = leaves_ + end; node > 1; node /= 2)
        if (node % 2 == 1) sum += tree_[node - 1];
    return sum;
}

std::size_t TranscriptMediaGate::firstReaching(double total) const {
    if (rows_.size() == 0 || !(rowsHeight() >= total)) return rows_.size();
    std::size_t node = 1;
    double acc = 0;
    while (node < leaves_) {
        if (acc + tree_[2 * node] >= total) {
            node = 2 * node;
        } else {
            acc += tree_[2 * node];
            node = 2 * node + 1;
        }
    }
    return std::min(node - leaves_, rows_.size());
}

std::pair<std::size_t, std::size_t> TranscriptMediaGate::span(double entriesTop, double visibleTop, double v) const {
    const double lo = visibleTop - headerAbove * v, hi = visibleTop + (1 + headerBelow) * v;
    // The first row ending at or below `lo`, to the last starting above `hi`; a row further either
    // way cannot reach the header window. One more row on each side, for sums added in another
    // order than a walk from the top.
    std::size_t first = firstReaching(lo - entriesTop);
    const double upTo = hi - entriesTop;
    std::size_t end = upTo <= 0 ? 0 : std::min(rows_.size(), firstReaching(upTo) + 1);
    first = first > 0 ? first - 1 : 0;
    end = std::min(rows_.size(), end + 1);
    return {first, std::max(first, end)};
}

void TranscriptMediaGate::judge(std::size_t from, std::size_t to, double entriesTop, double visibleTop, double v,
                                std::vector<std::size_t>* changed) {
    double y = entriesTop + sumBefore(from);
    for (std::size_t i = from; i < to; ++i) {
        const double height = heights_[i];
        auto reach = MediaReach::none;
        // A row not measured yet (just built, its place not known) waits for its height.
        if (measured_[i]) {
            if (overlaps(y, y + height, visibleTop - bytesAbove * v, visibleTop + (1 + bytesBelow) * v))
                reach = MediaReach::bytes;
            else if (overlaps(y, y + height, visibleTop - headerAbove * v, visibleTop + (1 + headerBelow) * v))
                reach = MediaReach::header;
        }
        if (reach_[i] != reach) {
            reach_[i] = reach;
            if (changed) changed->push_back(i);
        }
        y += height;
    }
}

std::optional<std::vector<std::size_t>> TranscriptMediaGate::place(double entriesTop, double visibleTop,
                                                                   double viewportHeight) {
    placedTop_ = visibleTop;
    placedViewport_ = viewportHeight;
    const bool known = viewportHeight > 0 && std::isfinite(viewportHeight) && std::isfinite(visibleTop) &&
                       std::isfinite(entriesTop);
    const auto next = known ? span(entriesTop, visibleTop, viewportHeight) : std::pair<std::size_t, std::size_t>{0, 0};
    std::vector<std::size_t> changed;
    const bool anew = !placed_;
    // Rows the last placing found near and this one does not reach nothing now.
    for (std::size_t i = near_.first; i < near_.second; ++i) {
        if (i >= next.first && i < next.second) continue;
        if (reach_[i] != MediaReach::none) {
            reach_[i] = MediaReach::none;
            changed.push_back(i);
        }
    }
    judge(next.first, next.second, entriesTop, visibleTop, viewportHeight, &changed);
    near_ = next;
    placed_ = true;
    if (anew) return std::nullopt;
    std::sort(changed.begin(), changed.end());
    return changed;
}

MediaReach TranscriptMediaGate::reach(const std::string& rowId) const {
    if (!placed_) return MediaReach::none;
    const auto at = rows_.of(rowId);
    return at ? reach_[*at] : MediaReach::none;
}

MediaReach TranscriptMediaGate::reachAt(std::size_t at) const {
    return placed_ && at < reach_.size() ? reach_[at] : MediaReach::none;
}

bool TranscriptMediaGate::judged(const std::string& rowId) const { return placed_ && rows_.contains(rowId); }

bool TranscriptMediaGate::isDue(double visibleTop, double viewportHeight) const {
    if (viewportHeight != placedViewport_ || !placedTop_) return true;
    return std::abs(visibleTop - *placedTop_) >= placeStep * viewportHeight;
}

void TranscriptMediaGate::reset() { *this = {}; }

} // namespace mgkit
