#pragma once
// Worktree folders whose deletion an earlier run began: a removal first renames the worktree to
// ".<name>.removing-<uuid>" beside itself, then deletes it in the background.

#include <filesystem>
#include <string_view>
#include <vector>

namespace mgd::git {

// ".x.removing-y": a leading dot, then ".removing-" with something before and after it.
bool is_removal_folder_name(std::string_view name);

// The removal folders (directories, links not followed) in a worktrees folder, in listing order;
// none when the folder does not exist. Throws other listing errors.
std::vector<std::filesystem::path> removal_leftovers(const std::filesystem::path& worktrees_folder);

} // namespace mgd::git
