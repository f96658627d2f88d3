/*
 * Keeps the ordered ids and the index from id to place in step. `set` compares the old rows with
 * the tail of the new ones and then either indexes just the rows in front or rebuilds everything.
 */
#include "MGKit/Transcript/TranscriptRowPlaces.hpp"

#include <algorithm>

namespace mgkit {

std::optional<std::size_t> TranscriptRowPlaces::set(std::span<const std::string> rowIds) {
    const std::size_t old = ids_.size();
    if (rowIds.size() >= old && std::equal(ids_.begin(), ids_.end(), rowIds.end() - std::ptrdiff_t(old))) {
        const std::size_t k = rowIds.size() - old;
        const auto front = rowIds.first(k);
        // A row id twice keeps its first place, as indexing anew gives.
        if (std::none_of(front.begin(), front.end(), [&](const std::string& id) { return places_.contains(id); })) {
            ids_.insert(ids_.begin(), front.begin(), front.end());
            origin_ += std::ptrdiff_t(k);
            // With c, d numbered 0, 1, putting a, b in front makes `origin_` 2 and numbers them
            // -2, -1, so c is found at 0 + 2. Going backwards lets the first of two equal ids in
            // front win.
            for (std::size_t i = k; i-- > 0;) places_.insert_or_assign(ids_[i], std::ptrdiff_t(i) - origin_);
            return k;
        }
    }
    ids_.assign(rowIds.begin(), rowIds.end());
    places_.clear();
    places_.reserve(ids_.size());
    origin_ = 0;
    for (std::size_t i = 0; i < ids_.size(); ++i) places_.emplace(ids_[i], std::ptrdiff_t(i));
    return std::nullopt;
}

std::optional<std::size_t> TranscriptRowPlaces::of(const std::string& rowId) const {
    const auto it = places_.find(rowId);
    if (it == places_.end()) return std::nullopt;
    return std::size_t(it->second + origin_);
}

void TranscriptRowPlaces::clear() { *this = {}; }

} // namespace mgkit
