#pragma once
// The state marks shown for chats and workspaces; the text of each is its case name.

#include <cstdint>
#include <string_view>

namespace mgkit {

enum class StateIcon : std::uint8_t {
    Doing, Monitoring, NeedsInput, Review, Done, Failed, ScheduledRun, Merged, Removed, Idle, Sleeping, Orchestrator
};

constexpr std::string_view text(StateIcon i) {
    constexpr std::string_view names[] = {"doing",  "monitoring", "needsInput", "review",  "done",     "failed",
                                          "scheduledRun", "merged", "removed", "idle", "sleeping", "orchestrator"};
    return names[static_cast<std::size_t>(i)];
}

} // namespace mgkit
