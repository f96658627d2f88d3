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

// A journal as its holder has it now: its version, and the version at which items other than
// new ones at the end last changed. Held at a version no lower than `rewrittenAt`, the items a
// reader holds are the first of the journal's items now.
struct JournalStamp {
    std::uint64_t version = 0;
    std::uint64_t rewrittenAt = 0;
    friend bool operator==(const JournalStamp&, const JournalStamp&) = default;
};

} // namespace mgkit
