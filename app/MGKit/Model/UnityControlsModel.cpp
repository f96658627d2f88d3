/*
 * Reduces the reported Unity state to one phase, from which the button title, its action, the busy
 * flag and the status line are derived. make() does all the deciding; the other methods only read
 * the fields it filled. playAction() goes by the play mode alone and notice() by the skipped
 * library alone, so neither depends on the phase.
 */
#include "MGKit/Model/UnityControlsModel.hpp"

namespace mgkit {

UnityControlsModel UnityControlsModel::make(const std::optional<UnityState>& state, bool hasCli) {
    UnityControlsModel m;
    if (!state) {
        m.phase = hasCli ? Phase::closed : Phase::unavailable;
        return m;
    }
    if (state->editor) {
        m.version = state->editor->version;
        m.playMode = state->editor->playMode;
    }
    m.librarySkipped = state->librarySkipped;
    // The order decides when several flags are set. A missing CLI beats everything, and an editor
    // that is quitting gives quitting, not open, so editorAction() offers nothing while it shuts
    // down. Version and play mode stay filled in either way.
    if (!hasCli) m.phase = Phase::unavailable;
    else if (state->copyingLibrary) m.phase = Phase::copyingLibrary;
    else if (state->quitting) m.phase = Phase::quitting;
    else if (state->editor) m.phase = Phase::open;
    else if (state->opening) m.phase = Phase::opening;
    else m.phase = Phase::closed;
    return m;
}

std::optional<UnityEditorAction> UnityControlsModel::editorAction() const {
    if (phase == Phase::closed) return UnityEditorAction::open;
    if (phase == Phase::open) return UnityEditorAction::quit;
    return std::nullopt;
}

std::string UnityControlsModel::editorTitle() const {
    switch (phase) {
    case Phase::unavailable:
    case Phase::closed: return "Open in Unity";
    case Phase::copyingLibrary: return "Copying Library\u2026";
    case Phase::opening: return "Opening Unity\u2026";
    case Phase::open: return "Quit Unity";
    case Phase::quitting: return "Quitting Unity\u2026";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "Open in Unity";
}

bool UnityControlsModel::isBusy() const {
    return phase == Phase::copyingLibrary || phase == Phase::opening || phase == Phase::quitting;
}

std::string UnityControlsModel::status() const {
    switch (phase) {
    case Phase::unavailable: return "Install the unity CLI on this host to open projects";
    case Phase::copyingLibrary: return "Copying the Library from the main checkout";
    case Phase::closed: return "Unity is closed";
    case Phase::opening: return "Unity is opening";
    case Phase::quitting: return "Unity is quitting";
    case Phase::open: break;
    }
    // Stays in place when the mode is none of the three tested below. Version "6" while playing
    // gives "Unity 6 is playing".
    std::string mode = " is busy";
    if (playMode == UnityPlayMode::Stopped) mode = " is open";
    else if (playMode == UnityPlayMode::Playing) mode = " is playing";
    else if (playMode == UnityPlayMode::Paused) mode = " is paused";
    return "Unity " + version.value_or("") + mode;
}

std::optional<std::string> UnityControlsModel::notice() const {
    if (librarySkipped) return std::string(librarySkippedNotice);
    return std::nullopt;
}

// The third value is the mode to ask for, not the current one: a playing editor yields Paused.
// Whatever is neither playing nor paused gets Play.
UnityControlsModel::PlayAction UnityControlsModel::playAction() const {
    if (playMode == UnityPlayMode::Playing) return {"Pause", "pause.fill", UnityPlayMode::Paused};
    if (playMode == UnityPlayMode::Paused) return {"Resume", "play.fill", UnityPlayMode::Playing};
    return {"Play", "play.fill", UnityPlayMode::Playing};
}

} // namespace mgkit
