/*
 * Goes through the stored projects and hands their leftover removal folders to the git code, with
 * a try block per project so one failure does not stop the rest.
 */
#include "mgd/worktrees/removals.hpp"

#include "mg_proto/domain/project.hpp"
#include "mgd/app/app.hpp"
#include "mgd/git/removals.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::worktrees {

namespace fs = std::filesystem;

void resume_removals(app::App& app) {
    auto projects = app.store.all<mg_proto::domain::Project>(store::Table::Projects);
    for (const auto& project : projects) {
        // Declared outside the try for the handler: still empty there means worktrees_dir itself
        // threw, so the log falls back to the repository path.
        fs::path dir;
        try {
            dir = git::worktrees_dir(project.repoPath);
            for (auto& folder : git::removal_leftovers(dir)) git::delete_removal_folder(std::move(folder));
        } catch (const std::exception& e) {
            logging::get("mgd::worktrees")
                ->warn("listing removed worktrees failed path={} error={}", dir.empty() ? project.repoPath : dir.string(),
                       e.what());
        }
    }
}

} // namespace mgd::worktrees
