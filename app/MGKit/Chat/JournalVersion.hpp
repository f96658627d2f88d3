#pragma once
// Numbers that stand for the content of a journal as some holder has it: whoever changes a
// journal takes a new number, so an unchanged number means unchanged items, and a reader can
// skip comparing a reply of megabytes item by item. Numbers are never reused in the process;
// the GUI thread alone hands them out.

#include <cstdint>

namespace mgkit {

inline std::uint64_t nextJournalVersion() {
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace mgkit
