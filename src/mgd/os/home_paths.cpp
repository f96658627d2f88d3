#include "mgd/os/home_paths.hpp"

#include <cstdlib>
#include <stdexcept>

namespace mgd::os::paths {

std::filesystem::path home() {
    const char* h = std::getenv("HOME");
    if (!h || !*h)
        throw std::runtime_error("HOME is not set");
    return h;
}

std::filesystem::path expand_home(std::string_view path) {
    if (path == "~")
        return home();
    if (path.starts_with("~/"))
        return home() / path.substr(2);
    return std::filesystem::path(path);
}

} // namespace mgd::os::paths
