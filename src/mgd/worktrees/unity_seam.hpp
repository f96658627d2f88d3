#pragma once
// What the worktree code needs of the Unity monitor: whether an editor has a workspace open, and
// edits of a workspace's Unity state (copying or skipping the Library). Until the monitor takes
// these over, no editor is ever open and edits go nowhere.

#include <functional>
#include <string>

#include "mg_proto/domain/unity.hpp"

namespace mgd::app {
class App;
}

namespace mgd::worktrees {

struct UnitySeam {
    // Whether the monitor records an editor for the workspace.
    std::function<bool(app::App&, const std::string& workspace_id)> editor_open;
    // Edits the workspace's state under the monitor's lock (a fresh state when it has none) and
    // sends "unityChanged" when the edit changed it.
    std::function<void(app::App&, const std::string& workspace_id,
                       const std::function<void(mg_proto::domain::UnityState&)>& edit)>
        update;
};

// The process-wide seam; set once before the daemon serves.
UnitySeam& unity_seam();

} // namespace mgd::worktrees
