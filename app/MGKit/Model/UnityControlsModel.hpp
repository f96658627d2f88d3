/*
 * Carries a value snapshot of one workspace's editor state: make builds it from an optional state
 * and a CLI flag, and the const queries derive the control texts and actions from it. The snapshot
 * keeps no link to its source, so a changed state needs a new make.
 */
#pragma once
// The Unity editor controls of a workspace: where the editor stands, its play mode, and the
// titles, symbols and status line the controls show.

#include <cstdint>
#include <optional>
#include <string>

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

struct UnityControlsModel {
    enum class Phase : std::uint8_t { unavailable, copyingLibrary, closed, opening, open, quitting };
    struct PlayAction {
        std::string title;
        std::string symbol;
        UnityPlayMode target = UnityPlayMode::Playing;
        friend bool operator==(const PlayAction&, const PlayAction&) = default;
    };

    static constexpr const char* stopTitle = "Stop";
    static constexpr const char* stopSymbol = "stop.fill";
    static constexpr const char* editorSymbol = "cube.fill";
    static constexpr const char* librarySkippedNotice = "Library not cloned: the project was open in Unity";
    static constexpr const char* librarySkippedSymbol = "info.circle";

    Phase phase = Phase::unavailable;
    // Empty while no play mode is known; canPlay then refuses even when phase is open.
    std::optional<UnityPlayMode> playMode;
    std::optional<std::string> version;
    bool librarySkipped = false;

    static UnityControlsModel make(const std::optional<UnityState>& state, bool hasCli);
    static UnityControlsModel make(const UnityControls& controls) { return make(controls.state, controls.hasCli); }

    std::optional<UnityEditorAction> editorAction() const;
    std::string editorTitle() const;
    bool isBusy() const;
    std::string status() const;
    std::optional<std::string> notice() const;
    PlayAction playAction() const;
    // Asks only that some mode is known, so while the editor is Playing both canPlay and canStop
    // hold.
    bool canPlay() const { return phase == Phase::open && playMode.has_value(); }
    bool canStop() const {
        // An empty playMode equals neither value, so this needs no separate has_value check.
        return phase == Phase::open && (playMode == UnityPlayMode::Playing || playMode == UnityPlayMode::Paused);
    }
    friend bool operator==(const UnityControlsModel&, const UnityControlsModel&) = default;
};

} // namespace mgkit
