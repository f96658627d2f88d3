#pragma once
// The text of each state mark is its case name.

#include <cstddef>
#include <string_view>

#include "MGKit/Records/StateIcon.hpp"

namespace mgkit {

constexpr std::string_view text(StateIcon i) {
    constexpr std::string_view names[] = {"doing",  "monitoring", "needsInput", "review",  "done",     "failed",
                                          "scheduledRun", "merged", "removed", "idle", "sleeping", "orchestrator"};
    return names[static_cast<std::size_t>(i)];
}

} // namespace mgkit
