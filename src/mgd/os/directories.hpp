#pragma once
// Host folders for the folder picker: list the sub-folders of a folder, create one, and tell
// git repositories apart.

#include <filesystem>
#include <optional>
#include <string>

#include "mg_proto/domain/git.hpp"

namespace mgd::directories {

// None or "~": base; "~/rest": base/rest; anything else unchanged (relative stays relative).
std::filesystem::path resolve(const std::optional<std::string>& path, const std::filesystem::path& base);

// The folder holds a ".git" entry of any kind (a linked worktree has a file) that can be read.
bool is_git_repo(const std::filesystem::path& folder);

// The sub-folders (links to folders included) of `path` under the home folder's rules, sorted by
// lower-case name; names starting with "." only when `include_hidden`.
mg_proto::domain::DirectoryListing list(const std::optional<std::string>& path, bool include_hidden);

// Creates the folder `name` (trimmed) in `parent`. Refuses "\"{}\" is not a valid folder name"
// and "{} already exists".
mg_proto::domain::DirectoryEntry create(const std::string& parent, const std::string& name);

} // namespace mgd::directories
