#pragma once
// The newest raw bytes of a terminal's output, in a ring of fixed capacity: appending never
// moves what is kept.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mgd::terminals {

class History {
public:
    explicit History(std::size_t capacity) : ring_(capacity) {}

    void append(std::span<const std::uint8_t> bytes);
    std::size_t size() const { return size_; }
    // The kept bytes from `skip` on, oldest first.
    std::vector<std::uint8_t> copy(std::size_t skip = 0) const;
    std::string text(std::size_t skip = 0) const;

private:
    template <class Out>
    void copy_into(std::size_t skip, Out& out) const;

    std::vector<std::uint8_t> ring_;
    std::size_t start_ = 0; // index of the oldest byte
    std::size_t size_ = 0;
};

} // namespace mgd::terminals
