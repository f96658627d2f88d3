/*
 * Gives the display name of a play mode and reads a mode from JSON. Names are indexed by enum
 * value, 0 to 2.
 */
#include "mg_proto/domain/unity.hpp"

#include <array>

namespace mg_proto::domain {

std::string_view display_name(UnityPlayMode mode) {
    static constexpr std::array<std::string_view, 3> names = {"Stopped", "Playing", "Paused"};
    return names[static_cast<std::size_t>(mode)];
}

UnityPlayMode read_play_mode(std::string_view json_text) { return json::from_text<UnityPlayMode>(json_text); }

} // namespace mg_proto::domain
