#pragma once
// Terminal input a program has not read yet: the bytes a terminal holds, in memory mapped for
// them alone (pages read go back as the program reads, all of it once none is left, whatever the
// allocator keeps), and the room the whole daemon gives such input.

#include <cstddef>
#include <cstdint>
#include <string>

namespace mgd::terminals {

// Input held over all terminals of the daemon; past it more input is refused.
inline constexpr std::size_t host_input_limit = 64u << 20;

// Takes `bytes` of the daemon's room; false, taking nothing, when what all terminals hold would
// pass `host_input_limit`. `held` gets what they hold (before this take).
bool take_input_room(std::size_t bytes, std::size_t& held);
void give_input_room(std::size_t bytes);
// What all terminals hold now.
std::size_t input_room_taken();
// The words for input refused because of what all terminals hold: those of a terminal's own
// refusal, about the whole host.
std::string host_refusal_text(std::size_t bytes, std::size_t held);

class HeldBytes {
public:
    HeldBytes() = default;
    ~HeldBytes() { release(); }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    std::size_t size() const { return end_ - begin_; }
    const std::uint8_t* data() const { return base_ + begin_; }
    // Throws std::bad_alloc when no memory can be mapped.
    void append(const std::uint8_t* bytes, std::size_t count);
    // The first `count` bytes went; their pages go back.
    void consume(std::size_t count);
    // All of it goes, the mapping too.
    void release();
    // Bytes mapped now.
    std::size_t capacity() const { return capacity_; }

private:
    std::uint8_t* base_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t returned_ = 0; // pages before this went back already
};

} // namespace mgd::terminals
