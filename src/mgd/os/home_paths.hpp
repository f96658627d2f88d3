#pragma once
// The home folder, and paths that users write relative to it.

#include <filesystem>
#include <string_view>

namespace mgd::os::paths {

// The home folder ($HOME); an error when it is not set.
std::filesystem::path home();

// "~" alone is the home folder, "~/" followed by a path that path inside it; anything else stands
// as written.
std::filesystem::path expand_home(std::string_view path);

} // namespace mgd::os::paths
