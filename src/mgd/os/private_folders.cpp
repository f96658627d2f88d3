#include "mgd/os/private_folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace mgd::os::paths {

void create_private_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return;
    // The folders above are the user's own (~/.local/share and the like) and keep the usual mode.
    if (folder.has_parent_path() && folder.has_relative_path())
        std::filesystem::create_directories(folder.parent_path(), ec);
    if (ec)
        throw std::filesystem::filesystem_error("cannot create folder", folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::filesystem::filesystem_error("cannot create folder", folder, std::error_code(errno, std::generic_category()));
}

// Other users could read every chat; a folder left 0755 by an earlier version is tightened.
void tighten_folders(const std::filesystem::path& root) {
    ::chmod(root.c_str(), 0700);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0)
            ::chmod(it->path().c_str(), 0700);
    }
}

} // namespace mgd::os::paths
