#include "mg_proto/domain/host_settings.hpp"

namespace mg_proto::domain {

std::optional<std::string> HostSettings::refusal() const {
    // Whatever agentSleep says: with sleep turned on later, zero would stop every agent.
    if (maxAwakeAgents == 0) return "at least one agent must stay awake";
    return std::nullopt;
}

} // namespace mg_proto::domain
