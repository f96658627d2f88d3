#pragma once
// Paths that users write relative to their home folder.

#include <filesystem>
#include <string_view>

namespace mgd::os::paths {

// "~" alone is the home folder, "~/" followed by a path that path inside it; anything else stands
// as written.
std::filesystem::path expand_home(std::string_view path);

} // namespace mgd::os::paths
