#include "MGKit/Records/StateIcon.hpp"

#include <algorithm>
#include <array>

namespace mgkit {

std::string_view label(StateIcon icon) {
    static constexpr std::array<std::string_view, 12> labels{
        "Working", "Monitoring", "Needs input", "Review", "Done", "Failed", "Scheduled run", "Merged", "Removed",
        "Idle",    "Asleep",     "Orchestrator"};
    return labels[static_cast<std::size_t>(icon)];
}

std::string StateStack::label() const {
    std::string out;
    for (auto icon : icons_) {
        if (!out.empty()) out += ", ";
        out += mgkit::label(icon);
    }
    return out;
}

StateStack::StateStack(const std::vector<StateIcon>& icons) {
    static constexpr std::array priority{StateIcon::needsInput, StateIcon::failed,       StateIcon::doing,
                                         StateIcon::monitoring, StateIcon::review,       StateIcon::done,
                                         StateIcon::idle,       StateIcon::sleeping,     StateIcon::scheduledRun,
                                         StateIcon::merged,     StateIcon::removed,      StateIcon::orchestrator};
    for (auto icon : priority)
        if (std::find(icons.begin(), icons.end(), icon) != icons.end()) icons_.push_back(icon);
}

} // namespace mgkit
