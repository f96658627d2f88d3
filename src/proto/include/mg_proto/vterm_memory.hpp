#pragma once
// libvterm's memory: a screen keeps its cells in one block per buffer (tens of megabytes at the
// largest size) and makes a new one at every resize. From the heap, blocks of many sizes leave
// holes of many sizes that the allocator keeps and cannot give back; so blocks from
// `mapped_from` on come from their own mapping and go back to the system when freed. Small ones
// stay on the heap, zeroed as libvterm's own allocator gives them.
//
// Header only: its users link libvterm themselves.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

#include <vterm.h>

namespace mg_proto {

namespace vterm_memory {

inline constexpr std::size_t mapped_from = 64 * 1024;
// Before each block: its mapped size, or 0 for one from the heap; keeps the block's alignment.
inline constexpr std::size_t header = alignof(std::max_align_t);

inline void* allocate(std::size_t size, void*) {
    const std::size_t total = size + header;
    void* base;
    if (total >= mapped_from) {
        base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return nullptr;
        *static_cast<std::size_t*>(base) = total;
    } else {
        base = std::calloc(1, total);
        if (!base) return nullptr;
    }
    return static_cast<char*>(base) + header;
}

inline void release(void* block, void*) {
    if (!block) return;
    void* base = static_cast<char*>(block) - header;
    if (const std::size_t total = *static_cast<std::size_t*>(base))
        ::munmap(base, total);
    else
        std::free(base);
}

} // namespace vterm_memory

// A new libvterm instance whose big blocks are mapped (see the top); nothing when it cannot
// be made.
inline VTerm* new_vterm(int rows, int cols) {
    static VTermAllocatorFunctions functions{&vterm_memory::allocate, &vterm_memory::release};
    return vterm_new_with_allocator(rows, cols, &functions, nullptr);
}

} // namespace mg_proto
