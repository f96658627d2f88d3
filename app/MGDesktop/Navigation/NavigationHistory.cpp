/*
 * Keeps a list of entries and a cursor that starts at -1, before any entry. record() changes the
 * list, setIndex() only the cursor, and both announce real changes alone.
 */
#include "MGDesktop/Navigation/NavigationHistory.hpp"

namespace mgdesktop {

const NavigationEntry* NavigationHistoryModel::current() const {
    if (index_ < 0 || index_ >= int(entries_.size())) return nullptr;
    return &entries_[std::size_t(index_)];
}

void NavigationHistoryModel::record(const NavigationEntry& entry) {
    if (auto* c = current()) {
        if (c->shows(entry)) return;
        // The bare entry of a workspace becomes the entry of its first recorded tab.
        if (c->isRefinedBy(entry)) {
            entries_[std::size_t(index_)] = entry;
            emit changed();
            return;
        }
    }
    // A new entry drops everything ahead of the cursor: with A, B, C and the cursor on B,
    // recording D leaves A, B, D.
    entries_.erase(entries_.begin() + (index_ + 1), entries_.end());
    entries_.push_back(entry);
    // The 101st entry pushes out the oldest, so the index is set only afterwards, to 99.
    if (entries_.size() > limit) entries_.erase(entries_.begin(), entries_.end() - limit);
    index_ = int(entries_.size()) - 1;
    emit changed();
}

void NavigationHistoryModel::setIndex(int index) {
    if (index < 0 || index >= int(entries_.size()) || index == index_) return;
    index_ = index;
    emit changed();
}

std::vector<int> NavigationHistoryModel::backIndices(const Predicate& where) const {
    std::vector<int> out;
    for (int i = index_ - 1; i >= 0; --i)
        if (where(entries_[std::size_t(i)])) out.push_back(i);
    return out;
}

std::vector<int> NavigationHistoryModel::forwardIndices(const Predicate& where) const {
    std::vector<int> out;
    for (int i = index_ + 1; i < int(entries_.size()); ++i)
        if (where(entries_[std::size_t(i)])) out.push_back(i);
    return out;
}

} // namespace mgdesktop
