#pragma once
// A least-recently-used cache bounded by the total cost of what it holds. Eviction runs from the
// least recently used end; a value costing more than the limit evicts everything, itself too.

#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace mgkit {

template <class Key, class Value, class Hash = std::hash<Key>>
class LRUCache {
public:
    explicit LRUCache(std::int64_t costLimit) : costLimit_(costLimit) {}

    std::int64_t costLimit() const noexcept { return costLimit_; }
    std::int64_t totalCost() const noexcept { return totalCost_; }
    std::size_t count() const noexcept { return entries_.size(); }

    // The value, now the most recently used; the order is untouched on a miss.
    std::optional<Value> value(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return std::nullopt;
        order_.splice(order_.end(), order_, it->second.at);
        return it->second.value;
    }

    void set(Value value, const Key& key, std::int64_t cost) {
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            totalCost_ -= it->second.cost;
            it->second.value = std::move(value);
            it->second.cost = cost;
            order_.splice(order_.end(), order_, it->second.at);
        } else {
            order_.push_back(key);
            entries_.emplace(key, Entry{std::move(value), cost, std::prev(order_.end())});
        }
        totalCost_ += cost;
        while (totalCost_ > costLimit_ && !order_.empty()) remove(order_.front());
    }

    // Without touching the order.
    bool contains(const Key& key) const { return entries_.contains(key); }

    void clear() {
        entries_.clear();
        order_.clear();
        totalCost_ = 0;
    }

    void remove(const Key& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return;
        totalCost_ -= it->second.cost;
        order_.erase(it->second.at);
        entries_.erase(it);
    }

private:
    struct Entry {
        Value value;
        std::int64_t cost;
        typename std::list<Key>::iterator at;
    };
    std::int64_t costLimit_;
    std::int64_t totalCost_ = 0;
    std::list<Key> order_; // least recently used first
    std::unordered_map<Key, Entry, Hash> entries_;
};

} // namespace mgkit
