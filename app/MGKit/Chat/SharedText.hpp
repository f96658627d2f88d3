#pragma once
// A text held once by all its copies: a streamed reply of megabytes is copied into the pacer, the
// pacer's shown prefix and every row, and compared on each chunk. Copies share one buffer; each
// is a length into it, so a prefix is a copy too. Appending to the copy that reaches the end of
// the buffer writes into the buffer's spare room: the shorter copies keep their own length and so
// their text. Any other change makes the changed copy its own buffer, and so does an append that
// does not fit (the buffer is replaced, never moved).
//
// So a buffer's written bytes never change or move: a copy handed to another thread may be read
// there while this thread goes on appending. Appending stays on one thread.

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace mgkit {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : buffer_(std::make_shared<Buffer>()), size_(text.size()) {
        // Taken over as it is, its spare capacity the room to grow into.
        text.resize(text.capacity());
        buffer_->taken = std::move(text);
        buffer_->bytes = buffer_->taken.data();
        buffer_->capacity = buffer_->taken.size();
        buffer_->used = size_;
    }
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    std::string_view view() const noexcept { return buffer_ ? std::string_view(buffer_->bytes, size_) : std::string_view(); }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    SharedText& operator+=(std::string_view more) {
        if (more.empty()) return *this;
        if (!buffer_ || buffer_->used != size_ || buffer_->capacity - size_ < more.size()) {
            // Another copy grew the buffer past this one, it is full, or there is none: a buffer
            // of its own, with room to go on growing.
            auto own = std::make_shared<Buffer>();
            own->capacity = std::max({size_ + more.size(), 2 * size_, std::size_t(32)});
            own->grown.reset(new char[own->capacity]);
            own->bytes = own->grown.get();
            if (size_) std::memcpy(own->bytes, view().data(), size_);
            own->used = size_;
            buffer_ = std::move(own);
        }
        std::memcpy(buffer_->bytes + size_, more.data(), more.size());
        size_ += more.size();
        buffer_->used = size_;
        return *this;
    }
    // The first `n` characters (all when there are fewer), sharing the buffer.
    SharedText prefix(std::size_t n) const {
        SharedText p = *this;
        if (n < p.size_) p.size_ = n;
        return p;
    }
    void resize(std::size_t n) {
        if (n <= size_) {
            *this = prefix(n);
            return;
        }
        auto own = str();
        own.resize(n);
        *this = SharedText(std::move(own));
    }
    // Whether this text begins with `start`; without reading either when `start` shares this
    // text's buffer, whose written bytes never change.
    bool startsWith(const SharedText& start) const noexcept {
        if (start.size_ > size_) return false;
        return (buffer_ && buffer_ == start.buffer_) || view().starts_with(start.view());
    }
    // Whether both are the same length of the same buffer: equal without reading them.
    bool sharesWith(const SharedText& other) const noexcept { return buffer_ == other.buffer_ && size_ == other.size_; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.sharesWith(b) || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char* b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.view(); }

private:
    struct Buffer {
        std::string taken;              // a text taken over whole,
        std::unique_ptr<char[]> grown;  // or room made for appends
        char* bytes = nullptr;
        std::size_t capacity = 0;
        std::size_t used = 0; // the end of the longest copy
    };
    std::shared_ptr<Buffer> buffer_;
    std::size_t size_ = 0;
};

} // namespace mgkit
