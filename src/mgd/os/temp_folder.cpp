#include "mgd/os/temp_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "mgd/logging/logging.hpp"
#include "mgd/os/fs_error.hpp"

namespace mgd::os {

namespace fs = std::filesystem;

TempFolder::TempFolder(const fs::path& parent, std::string_view prefix) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw FsError(pattern, std::error_code(errno, std::generic_category()));
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec)
        logging::get("mgd")->warn("removing a temporary folder failed folder={} error={}", path_.string(), ec.message());
}

} // namespace mgd::os
