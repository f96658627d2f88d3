/*
 * Appending writes at the ring's end, wrapping to the front, and moves start_ past whatever was
 * overwritten; copying unrolls the ring from start_ in at most two pieces.
 */
#include "mgd/terminals/history.hpp"

#include <algorithm>
#include <cstring>

namespace mgd::terminals {

void History::append(std::span<const std::uint8_t> bytes) {
    const std::size_t cap = ring_.size();
    // Only the last cap bytes can survive. This also catches a capacity of 0 before the modulo
    // below.
    if (bytes.size() >= cap) {
        std::memcpy(ring_.data(), bytes.data() + (bytes.size() - cap), cap);
        start_ = 0;
        size_ = cap;
        return;
    }
    std::size_t end = (start_ + size_) % cap;
    std::size_t first = std::min(bytes.size(), cap - end);
    std::memcpy(ring_.data() + end, bytes.data(), first);
    std::memcpy(ring_.data(), bytes.data() + first, bytes.size() - first);
    size_ += bytes.size();
    // With cap 10 and 8 bytes from index 0, appending 5 puts 2 at the end and 3 in front; size 13
    // makes start_ 3.
    if (size_ > cap) {
        start_ = (start_ + (size_ - cap)) % cap;
        size_ = cap;
    }
}

template <class Out>
void History::copy_into(std::size_t skip, Out& out) const {
    // Leaves `out` empty.
    if (skip >= size_) return;
    const std::size_t cap = ring_.size();
    std::size_t from = (start_ + skip) % cap;
    std::size_t count = size_ - skip;
    std::size_t first = std::min(count, cap - from);
    out.resize(count);
    std::memcpy(out.data(), ring_.data() + from, first);
    std::memcpy(out.data() + first, ring_.data(), count - first);
}

std::vector<std::uint8_t> History::copy(std::size_t skip) const {
    std::vector<std::uint8_t> out;
    copy_into(skip, out);
    return out;
}

std::string History::text(std::size_t skip) const {
    std::string out;
    copy_into(skip, out);
    return out;
}

} // namespace mgd::terminals
