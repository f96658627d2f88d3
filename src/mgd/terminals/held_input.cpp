/*
 * Bounds and stores input waiting for terminals. The room functions keep one atomic total for the
 * process, while HeldBytes keeps its bytes between begin_ and end_ of an anonymous mapping.
 * Neither touches the other, so the caller takes room before appending and gives back the same
 * amount later. HeldBytes has no lock of its own.
 */
#include "mgd/terminals/held_input.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "mg_proto/terminal.hpp"

namespace mgd::terminals {

namespace {

// One daemon to a process: the bound is on the process's memory.
std::atomic<std::size_t> input_room_used{0};

constexpr std::size_t held_first_mapping = 64u << 10;

std::size_t held_page_size() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// With 4096-byte pages, 5000 becomes 8192 and 8192 stays.
std::size_t round_to_pages(std::size_t bytes) {
    const std::size_t page = held_page_size();
    return (bytes + page - 1) / page * page;
}

} // namespace

bool take_input_room(std::size_t bytes, std::size_t& held) {
    // A failed exchange reloads `held`, so the limit is tested again on the new total. Relaxed
    // order is enough: the counter guards no other memory.
    held = input_room_used.load(std::memory_order_relaxed);
    do {
        if (held + bytes > host_input_limit) return false;
    } while (!input_room_used.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
}

void give_input_room(std::size_t bytes) {
    if (bytes) input_room_used.fetch_sub(bytes, std::memory_order_relaxed);
}

std::size_t input_room_taken() { return input_room_used.load(std::memory_order_relaxed); }

std::string host_refusal_text(std::size_t bytes, std::size_t held) {
    using mg_proto::terminal::size_text;
    return "The terminal could not take this input of " + size_text(bytes) + ": " + size_text(held) +
           " of earlier input still waits to go in across this host's terminals, and they hold at most " +
           size_text(host_input_limit) + ".";
}

void HeldBytes::append(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    if (end_ + count > capacity_ && begin_ > 0) {
        // What was read goes to the front; its pages are mapped again as they are written.
        std::memmove(base_, base_ + begin_, size());
        end_ -= begin_;
        begin_ = 0;
        returned_ = 0;
    }
    // With 60000 bytes in a mapping of 65536, appending 10000 needs 70000 and asks for 131072, if
    // input_limit allows that much. The outer max lets the needed size win over input_limit, which
    // is not enforced here.
    if (end_ + count > capacity_) {
        // Doubled, within what one terminal may hold.
        const std::size_t wanted = round_to_pages(
            std::max(end_ + count, std::min(std::max(2 * capacity_, held_first_mapping), mg_proto::terminal::input_limit)));
        // The mapping may move, so pointers from data() do not outlast an append. On failure the
        // old mapping and its bytes remain.
        void* grown = base_ ? ::mremap(base_, capacity_, wanted, MREMAP_MAYMOVE)
                            : ::mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<std::uint8_t*>(grown);
        capacity_ = wanted;
    }
    std::memcpy(base_ + end_, bytes, count);
    end_ += count;
}

void HeldBytes::consume(std::size_t count) {
    begin_ += std::min(count, size());
    if (begin_ == end_) {
        begin_ = end_ = 0;
        if (base_) ::madvise(base_, capacity_, MADV_DONTNEED);
        returned_ = 0;
        return;
    }
    // Only whole pages can go: with 4096-byte pages and begin_ at 10000, those below 8192 do.
    // returned_ keeps them from being given back twice.
    const std::size_t read_pages = begin_ / held_page_size() * held_page_size();
    if (read_pages > returned_) {
        ::madvise(base_ + returned_, read_pages - returned_, MADV_DONTNEED);
        returned_ = read_pages;
    }
}

void HeldBytes::release() {
    if (base_) ::munmap(base_, capacity_);
    base_ = nullptr;
    capacity_ = begin_ = end_ = returned_ = 0;
}

} // namespace mgd::terminals
