/*
 * Replaces a leading "~" or "~/" with the home folder and leaves other forms, such as "~other/x",
 * unchanged.
 */
#include "mgd/os/home_paths.hpp"

#include "mgd/core/paths.hpp"

namespace mgd::os::paths {

std::filesystem::path expand_home(std::string_view path) {
    if (path == "~")
        return core::paths::home();
    if (path.starts_with("~/"))
        return core::paths::home() / path.substr(2);
    return std::filesystem::path(path);
}

} // namespace mgd::os::paths
