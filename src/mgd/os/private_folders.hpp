#pragma once
// Folders of the data folder: the owner's alone, since they hold every chat.

#include <filesystem>

namespace mgd::os::paths {

// Creates `folder` with mode 0700 (its missing parents with the usual mode); an existing folder
// is left as it is. Throws std::filesystem::filesystem_error.
void create_private_folder(const std::filesystem::path& folder);

// Makes `root` and every folder directly in it 0700: tightens what an earlier version left open.
void tighten_folders(const std::filesystem::path& root);

} // namespace mgd::os::paths
