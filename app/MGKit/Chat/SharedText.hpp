#pragma once
// A text held once by all its copies: a streamed reply of megabytes is copied into the pacer, the
// pacer's shown prefix and every row, and compared on each chunk. Copies share one buffer; each
// is a length into it, so a prefix is a copy too. Appending to the copy that reaches the end of
// the buffer grows the buffer in place: the shorter copies keep their own length and so their
// text. Any other change makes the changed copy its own buffer.
//
// For one thread: the buffer grows under the other copies, so a text handed to another thread
// goes as a std::string of its own.

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace mgkit {

class SharedText {
public:
    SharedText() = default;
    SharedText(std::string text) : buffer_(std::make_shared<std::string>(std::move(text))), size_(buffer_->size()) {}
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    std::string_view view() const noexcept { return buffer_ ? std::string_view(buffer_->data(), size_) : std::string_view(); }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    SharedText& operator+=(std::string_view more) {
        if (more.empty()) return *this;
        if (!buffer_ || buffer_->size() != size_) {
            // Another copy grew the buffer past this one (or there is none): a buffer of its own.
            auto own = std::make_shared<std::string>();
            own->reserve(size_ + more.size());
            own->append(view());
            buffer_ = std::move(own);
        }
        buffer_->append(more);
        size_ = buffer_->size();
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
    std::shared_ptr<std::string> buffer_;
    std::size_t size_ = 0;
};

} // namespace mgkit
