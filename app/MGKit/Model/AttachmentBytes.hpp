#pragma once
// The attachment bytes a host model fetched (for thumbnails, the viewer, saves), held up to a
// total size: a long chat's pictures would otherwise stay in memory for the model's life. The
// least recently used go first; what went is fetched again when asked. One set of bytes larger
// than the whole bound is handed out but not held.

#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include <QByteArray>

namespace mgkit {

class AttachmentBytes {
public:
    static constexpr qsizetype defaultLimit = qsizetype(64) * 1024 * 1024;

    explicit AttachmentBytes(qsizetype limit = defaultLimit) : limit_(limit) {}

    // The held bytes, now the most recently used; null when not held.
    const QByteArray* use(const std::string& id) {
        auto it = index_.find(id);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }
    // The held bytes without counting as a use.
    const QByteArray* peek(const std::string& id) const {
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : &it->second->second;
    }
    bool contains(const std::string& id) const { return index_.count(id) != 0; }

    void put(const std::string& id, QByteArray bytes) {
        erase(id);
        if (bytes.size() > limit_) return;
        held_ += bytes.size();
        order_.emplace_front(id, std::move(bytes));
        index_.emplace(id, order_.begin());
        trim();
    }
    void erase(const std::string& id) {
        auto it = index_.find(id);
        if (it == index_.end()) return;
        held_ -= it->second->second.size();
        order_.erase(it->second);
        index_.erase(it);
    }
    void clear() {
        order_.clear();
        index_.clear();
        held_ = 0;
    }

    qsizetype heldBytes() const noexcept { return held_; }
    std::size_t count() const noexcept { return index_.size(); }
    qsizetype limit() const noexcept { return limit_; }
    void setLimit(qsizetype limit) {
        limit_ = limit;
        trim();
    }

private:
    void trim() {
        while (held_ > limit_ && !order_.empty()) {
            const std::string oldest = order_.back().first;
            erase(oldest);
        }
    }

    // Most recently used first.
    std::list<std::pair<std::string, QByteArray>> order_;
    std::unordered_map<std::string, std::list<std::pair<std::string, QByteArray>>::iterator> index_;
    qsizetype held_ = 0;
    qsizetype limit_;
};

} // namespace mgkit
