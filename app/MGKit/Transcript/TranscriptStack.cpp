/*
 * Remembers the last natural height for each width and, when the step number changes, turns those
 * heights into floors. A sum below its floor returns the floor, and growing back to it or past it
 * normally ends the floor.
 */
#include "MGKit/Transcript/TranscriptStack.hpp"

#include <algorithm>
#include <cmath>

namespace mgkit {

double TranscriptStack::height(double w, double sum, bool keepsHeight, int shrinkStep, double now) {
    if (!keepsHeight) {
        reset();
        return sum;
    }
    // A NaN key would break the ordering of the maps.
    if (!std::isfinite(w)) return sum;
    if (!shrinkStep_) {
        shrinkStep_ = shrinkStep;
    } else if (*shrinkStep_ != shrinkStep) {
        for (const auto& [width, h] : natural_) {
            // A floor still in force may be higher than the last natural height, so the larger one
            // stays.
            auto [it, inserted] = kept_.emplace(width, h);
            if (!inserted) it->second = std::max(it->second, h);
        }
        awaitsShrink_.clear();
        for (const auto& [width, h] : kept_) awaitsShrink_.insert(width);
        awaitsUntil_ = now + growWindow;
        shrinkStep_ = shrinkStep;
    }
    natural_[w] = sum;
    auto kept = kept_.find(w);
    if (kept == kept_.end()) return sum;
    const double k = kept->second;
    if (sum < k) {
        shrunk_.insert(w);
        awaitsShrink_.erase(w);
        return k;
    }
    if (sum > k) {
        // Content may grow before it shrinks: a floor of 500 follows a sum of 510 inside
        // `growWindow`, so a later 470 still returns 510.
        if (awaitsShrink_.contains(w) && awaitsUntil_ > now) {
            kept->second = sum;
        } else {
            kept_.erase(kept);
            shrunk_.erase(w);
        }
        return sum;
    }
    // An equal sum ends the floor only after a shrink; before one, the floor still waits for it.
    if (shrunk_.erase(w)) kept_.erase(kept);
    return sum;
}

std::vector<double> TranscriptStack::tops(const std::vector<double>& heights, std::size_t firstTrailing, double height) {
    double sum = 0;
    for (double h : heights) sum += h;
    const double gap = std::max(0.0, height - sum);
    std::vector<double> out;
    out.reserve(heights.size());
    double y = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (i == firstTrailing) y += gap;
        out.push_back(y);
        y += heights[i];
    }
    return out;
}

} // namespace mgkit
