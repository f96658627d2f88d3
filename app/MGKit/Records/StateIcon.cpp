#include "MGKit/Records/StateIcon.hpp"

#include <algorithm>
#include <array>

namespace mgkit {

StateStack::StateStack(const std::vector<StateIcon>& icons) {
    static constexpr std::array priority{StateIcon::needsInput, StateIcon::failed,       StateIcon::doing,
                                         StateIcon::monitoring, StateIcon::review,       StateIcon::done,
                                         StateIcon::idle,       StateIcon::sleeping,     StateIcon::scheduledRun,
                                         StateIcon::merged,     StateIcon::removed,      StateIcon::orchestrator};
    for (auto icon : priority)
        if (std::find(icons.begin(), icons.end(), icon) != icons.end()) icons_.push_back(icon);
}

} // namespace mgkit
