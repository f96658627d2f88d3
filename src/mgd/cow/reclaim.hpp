#pragma once
// Disk reclaim: files of a worktree that are byte for byte the main checkout's are made to share
// its storage again (ioctl FIDEDUPERANGE, which compares and shares in one step), so content,
// permissions and modification times of the worktree stay as they were.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mg_proto/domain/git.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/cow/clones.hpp"

namespace mgd::app {
class App;
}

namespace mgd::reclaim {

struct Counts {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

struct Pass {
    std::filesystem::path source_root;   // the main checkout
    std::filesystem::path worktree_root; // the workspace's worktree
    std::vector<std::filesystem::path> leave_alone;
    const std::set<std::string>* open_files = nullptr;
    bool dry_run = false;

    // Walks one folder of the worktree; ".git" entries, folders to leave alone and anything but
    // regular files and folders are left alone. The first I/O failure is returned (thrown).
    void walk(const std::filesystem::path& folder, Counts& counts) const;
    // One regular file of the worktree.
    void reclaim(const std::filesystem::path& file, Counts& counts) const;
};

// The Library folder inside the workspace's worktree while the Unity editor has this worktree or
// the project's main checkout open; reclaim leaves it alone then. Throws the store's error.
std::optional<std::filesystem::path> open_library(app::App& app, const mg_proto::domain::Project& project,
                                                  const mg_proto::domain::Workspace& workspace);

// Reclaim over the worktrees chosen by workspace and/or project id (all when neither is given).
// Throws "{id} is no worktree of a git project" for a named workspace that is not one.
mg_proto::domain::ReclaimReport run(app::App& app, const std::optional<std::string>& workspace_id,
                                    const std::optional<std::string>& project_id, bool dry_run);

} // namespace mgd::reclaim
