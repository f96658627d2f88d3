#pragma once
// The Unity editor state of a workspace whose project holds a Unity project.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class UnityPlayMode { Stopped, Playing, Paused };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::UnityPlayMode, "stopped", "playing", "paused");

namespace mg_proto::domain {

// "Stopped", "Playing", "Paused": the play mode as messages name it.
std::string_view display_name(UnityPlayMode mode);

// The play mode in the editor status that the `unity` tool prints: the JSON text of a plain
// string or of a one-key object whose value is null.
UnityPlayMode read_play_mode(std::string_view json_text);

struct UnityEditor {
    std::uint32_t pid = 0;
    std::string version;
    std::string state; // as the tool reports it
    std::optional<UnityPlayMode> playMode;

    static constexpr std::string_view json_name = "UnityEditor";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("pid", &UnityEditor::pid), required("version", &UnityEditor::version),
                          required("state", &UnityEditor::state), optional("playMode", &UnityEditor::playMode)};
    }
    friend bool operator==(const UnityEditor&, const UnityEditor&) = default;
};

struct UnityState {
    std::string workspaceId;
    bool copyingLibrary = false;
    bool librarySkipped = false;
    bool opening = false;
    bool quitting = false;
    std::optional<UnityEditor> editor; // none: no editor has the project open

    static constexpr std::string_view json_name = "UnityState";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &UnityState::workspaceId),
                          required("copyingLibrary", &UnityState::copyingLibrary),
                          required("librarySkipped", &UnityState::librarySkipped),
                          required("opening", &UnityState::opening),
                          required("quitting", &UnityState::quitting),
                          optional("editor", &UnityState::editor)};
    }

    // The state a workspace starts with: flags false, no editor.
    static UnityState fresh(std::string workspace_id) { return UnityState{std::move(workspace_id), false, false, false, false, {}}; }

    friend bool operator==(const UnityState&, const UnityState&) = default;
};

} // namespace mg_proto::domain
