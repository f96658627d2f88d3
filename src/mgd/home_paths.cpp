#include "mgd/home_paths.hpp"

#include "mgd/paths.hpp"

namespace mgd::paths {

std::filesystem::path expand_home(std::string_view path) {
    if (path == "~")
        return home();
    if (path.starts_with("~/"))
        return home() / path.substr(2);
    return std::filesystem::path(path);
}

} // namespace mgd::paths
