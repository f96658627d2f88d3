#pragma once
// Start-up completion of the worktree deletions an earlier run left unfinished.

namespace mgd::app {
class App;
}

namespace mgd::worktrees {

// For every project, starts the deletion of each removal folder left in its worktrees folder
// (detached; returns at once). A folder that cannot be listed is logged and skipped; throws only
// when the projects cannot be read.
void resume_removals(app::App& app);

} // namespace mgd::worktrees
