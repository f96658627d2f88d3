#include "MGKit/Transcript/TranscriptParking.hpp"
#include "MGKit/Transcript/TranscriptScrolling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mgkit {

namespace {
constexpr double unmeasured = std::numeric_limits<double>::quiet_NaN();
} // namespace

void TranscriptParking::park(const std::string& rowId, std::size_t at) {
    parkedAt_[at] = 1;
    parked_.insert(rowId);
    wereParked_.insert(rowId);
    holding_.erase(rowId);
    changedRows_.push_back(at);
}

void TranscriptParking::unpark(const std::string& rowId, std::size_t at) {
    parkedAt_[at] = 0;
    parked_.erase(rowId);
    holding_.insert(rowId);
    changedRows_.push_back(at);
}

std::optional<std::vector<std::size_t>> TranscriptParking::takeChangedRows() {
    auto rows = std::exchange(changedRows_, {});
    if (std::exchange(allChanged_, false)) return std::nullopt;
    return rows;
}

std::optional<std::size_t> TranscriptParking::update(std::vector<std::string> rowIds, Mode mode) {
    // The same rows as last time leave nothing to drop.
    std::optional<std::size_t> prepended;
    if (rowIds != places_.ids()) {
        prepended = places_.set(rowIds);
        if (prepended) {
            // Rows put in before the others (an earlier page) drop none and move the others' places.
            for (auto& at : changedRows_) at += *prepended;
            for (std::size_t i = 0; i < *prepended; ++i) changedRows_.push_back(i);
        } else {
            allChanged_ = true;
            if (!parked_.empty())
                std::erase_if(parked_, [&](const std::string& id) { return !places_.contains(id); });
            if (!estimates_.empty())
                std::erase_if(estimates_, [&](const auto& e) { return !places_.contains(e.first); });
        }
        placeRows(prepended);
        placesMoved_ = true;
    } else {
        prepended = 0;
    }
    update(mode);
    return prepended;
}

// The rows' heights and parking by place, for the rows put in before the others or for all.
void TranscriptParking::placeRows(std::optional<std::size_t> prepended) {
    const auto& ids = places_.ids();
    const std::size_t fresh = prepended ? *prepended : ids.size();
    if (!prepended) {
        heightAt_.clear();
        parkedAt_.clear();
        estimateAt_.clear();
    }
    heightAt_.insert(heightAt_.begin(), fresh, unmeasured);
    parkedAt_.insert(parkedAt_.begin(), fresh, 0);
    estimateAt_.insert(estimateAt_.begin(), fresh, 0.0);
    for (std::size_t i = 0; i < fresh; ++i) {
        if (auto h = heights_.find(ids[i]); h != heights_.end()) heightAt_[i] = h->second;
        parkedAt_[i] = parked_.contains(ids[i]) ? 1 : 0;
        if (!estimates_.empty())
            if (auto e = estimates_.find(ids[i]); e != estimates_.end()) estimateAt_[i] = e->second;
    }
}

void TranscriptParking::update(Mode mode) {
    // The end mode's parking was judged by the end, not by the viewport.
    if (mode != mode_ && mode == Mode::view) placesMoved_ = true;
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
        std::fill(parkedAt_.begin(), parkedAt_.end(), 0);
        allChanged_ = true;
        break;
    }
}

void TranscriptParking::parkAboveEnd() {
    const double limit = 2 * viewportHeight;
    if (!(limit > 0)) return;
    const auto& ids = places_.ids();
    double below = 0;
    for (std::size_t i = ids.size(); i-- > 0;) {
        const double h = heightAt_[i];
        if (std::isnan(h)) continue;
        const bool isParked = parkedAt_[i];
        if (below > limit && !isParked)
            park(ids[i], i);
        else if (below <= limit && isParked)
            unpark(ids[i], i);
        below += h;
    }
}

// Within the distance at which an earlier page is asked for.
bool TranscriptParking::nearFirstRow(double top) const noexcept {
    return top - rowsTop_ < TranscriptScrollState::nearTopDistance;
}

bool TranscriptParking::scrolled(double visibleTop) {
    visibleTop_ = visibleTop;
    if (mode_ == Mode::view && (std::abs(visibleTop - passTop_) >= 0.5 * viewportHeight || (nearFirstRow(visibleTop) && !nearFirstRow(passTop_))))
        return parkAroundView();
    return false;
}

// An earlier page coming in moves the viewport by the page's height while its rows have none
// here yet: the pass of that moment judges every row against a viewport where it is not. Once
// the page's rows are measured, the settling judges them again; waiting for half a viewport more
// of scrolling left the rows in view parked.
bool TranscriptParking::isSettleDue() const noexcept {
    return mode_ == Mode::view && viewportHeight > 0 &&
           (visibleTop_ != passTop_ || placesMoved_ || viewportHeight != passViewport_);
}

bool TranscriptParking::settle() { return isSettleDue() && parkAroundView(); }

void TranscriptParking::hold(Hold held) {
    if (held == held_) return;
    // What was not parked while held is judged again.
    if (held < held_) placesMoved_ = true;
    held_ = held;
}

void TranscriptParking::setRowsTop(double top) {
    if (!std::isfinite(top) || top == rowsTop_) return;
    rowsTop_ = top;
    placesMoved_ = true;
}

bool TranscriptParking::parkAroundView() {
    const double v = viewportHeight;
    if (!(v > 0)) return false;
    const double top = visibleTop_;
    passTop_ = top;
    passViewport_ = v;
    placesMoved_ = false;
    // Near the first row every row above is kept: the earlier page asked for there comes in
    // above, and a move up meets those rows before any pass could build them.
    const double keepFrom = nearFirstRow(top) ? -std::numeric_limits<double>::infinity() : top - v, keepTo = top + 2 * v;
    const double farFrom = top - 3 * v, farTo = top + 4 * v;
    bool changed = false;
    double y = rowsTop_;
    const auto& ids = places_.ids();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const double h = heightAt_[i];
        // A row not measured yet stands at its estimate: skipped, every row below an arriving
        // page was judged a page too high, and those in view were parked.
        if (std::isnan(h)) {
            y += estimateAt_[i];
            continue;
        }
        const double from = y, to = y + h;
        if (parkedAt_[i]) {
            if (to >= keepFrom && from <= keepTo) {
                unpark(ids[i], i);
                changed = true;
            }
        } else if ((from > farTo && held_ != Hold::all) || (to < farFrom && held_ == Hold::none)) {
            // Parked only when found far away twice with the same height: a row still growing
            // (streamed text) or just measured stays built.
            auto before = passHeights_.find(ids[i]);
            if (before != passHeights_.end() && before->second == h) {
                park(ids[i], i);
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
    if (auto at = places_.of(rowId)) {
        heightAt_[*at] = height;
        placesMoved_ = true;
    }
    measuredSincePass_.insert(rowId);
}

void TranscriptParking::estimated(const std::string& rowId, double height) {
    if (!std::isfinite(height) || height < 0) return;
    estimates_[rowId] = height;
    if (auto at = places_.of(rowId); at && estimateAt_[*at] != height) {
        estimateAt_[*at] = height;
        placesMoved_ = true;
    }
}

const double* TranscriptParking::heldHeight(const std::string& rowId) const {
    if (!holding_.contains(rowId)) return nullptr;
    auto h = heights_.find(rowId);
    return h == heights_.end() ? nullptr : &h->second;
}

bool TranscriptParking::reset() {
    const bool any = !parked_.empty() || !holding_.empty();
    if (any) allChanged_ = true;
    // Until measured again, a row counts at the height it had: counted as nothing, the rows
    // below every row not yet measured again were judged too high and parked where they showed.
    for (std::size_t i = 0; i < heightAt_.size(); ++i)
        if (!std::isnan(heightAt_[i])) {
            estimateAt_[i] = heightAt_[i];
            estimates_[places_.ids()[i]] = heightAt_[i];
        }
    parked_.clear();
    holding_.clear();
    heights_.clear();
    passHeights_.clear();
    measuredSincePass_.clear();
    placesMoved_ = true;
    std::fill(heightAt_.begin(), heightAt_.end(), unmeasured);
    std::fill(parkedAt_.begin(), parkedAt_.end(), 0);
    return any;
}

// Only the released rows changed: every row's flags worked out again on each release cost a
// long chat's scroll a frame.
bool TranscriptParking::releaseHeld() {
    if (holding_.empty()) return false;
    for (const auto& id : holding_)
        if (auto at = places_.of(id)) changedRows_.push_back(*at);
    holding_.clear();
    return true;
}

} // namespace mgkit
