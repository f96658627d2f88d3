#pragma once
// Workspace worktrees: creating one beside the repository (filled with copy-on-write clones of the
// main checkout where the volume allows, else checked out by git), and copying the project's
// build folders (Unity Library, target, node_modules) into it in the background.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/cow/clones.hpp"
#include "mgd/worktrees/pending.hpp"

namespace mgd::app {
class App;
}

namespace mgd::worktrees {

// Present when copy-on-write clones from the repository's volume into the worktree work.
using CloneMode = std::optional<clones::Cloner>;

struct Added {
    std::filesystem::path folder;
    CloneMode clone_mode;
    bool new_branch = false; // the branch was made for this worktree
    // The note that stands for the create until its workspace is recorded (`recorded`).
    std::optional<pending::Create> pending;
};

// Makes the worktree of `branch` for the project's repository: the local branch, else a new one
// tracking the remote branch, else a new one at `base`. The result is complete: every tracked
// file present, the index matching. When a step fails, the worktree and a branch made for it go
// again before the error is thrown.
boost::asio::awaitable<Added> add(app::App& app, mg_proto::domain::Project project, std::string branch, std::string base);
Added add_blocking(app::App& app, const mg_proto::domain::Project& project, std::string_view branch, std::string_view base);
// Undoes `add` for a caller whose next step failed; failures are logged, not thrown.
void discard(const mg_proto::domain::Project& project, std::string_view branch, const Added& added);
// The workspace of the worktree is stored: a stop no longer leaves the worktree without one. Its
// lock goes on the blocking pool (a stop's end of that git leaves the note for the next start).
boost::asio::awaitable<void> recorded(const Added& added);

// Whether clones from the repository's volume into `target` work; throws when the repository's
// common git folder cannot be found.
CloneMode probe(const std::filesystem::path& repository, const std::filesystem::path& target);

// Copies main/relative to worktree/relative (parents created); false (logged) on any failure.
bool clone_into(const clones::Cloner& cloner, const std::filesystem::path& main, const std::filesystem::path& worktree,
                const std::string& relative);
// clone_into for each path in order, then logs the counts.
void clone_tracked_files(const clones::Cloner& cloner, const std::filesystem::path& main,
                         const std::filesystem::path& worktree, const std::vector<std::string>& paths);

// The Unity Library of the project (its unityProject joined with "Library"), when it has one.
std::optional<std::string> library_folder(const mg_proto::domain::Project& project);
// The folders copied for a project that names none: the library, "target" beside a Cargo.toml,
// "node_modules" beside a package.json.
std::vector<std::string> default_folders(const std::filesystem::path& root, const std::optional<std::string>& library);
// Whether the project's main checkout is open in the Unity editor; throws the store's error.
bool main_open_in_unity(app::App& app, const mg_proto::domain::Project& project);

// Copies `source` to `destination` through the sibling "<destination>.mg-copy", then moves it in
// place; the temporary copy is removed on failure. Throws the failure.
void clone_folder(const clones::Cloner& cloner, const std::filesystem::path& source,
                  const std::filesystem::path& destination);

// The folders a new worktree gets from the main checkout, after the Unity check (which may mark
// the workspace `librarySkipped`). Without copy-on-write only the Library is ever copied.
std::vector<std::string> folders_to_copy(app::App& app, const mg_proto::domain::Project& project,
                                         const mg_proto::domain::Workspace& workspace, const CloneMode& clone_mode);
// Picks the folders (above) and starts their copy in the background, one folder after the other;
// returns at once. Throws only the store's error of the Unity check.
void clone_folders_in_background(const std::shared_ptr<app::App>& app, const mg_proto::domain::Project& project,
                                 const mg_proto::domain::Workspace& workspace, const CloneMode& clone_mode);
// The background copy itself, blocking (what the background task runs).
void copy_folders(app::App& app, const std::string& workspace_id, const std::vector<std::string>& folders,
                  const std::filesystem::path& source_root, const std::filesystem::path& target_root,
                  const std::optional<std::string>& library, const clones::Cloner& cloner);

} // namespace mgd::worktrees
