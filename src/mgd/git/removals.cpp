/*
 * Finds the worktree folders still waiting to be deleted by listing one folder and keeping the
 * real directories whose names carry the removal mark.
 */
#include "mgd/git/removals.hpp"

#include <system_error>

#include "mgd/text/text.hpp"

namespace mgd::git {

namespace fs = std::filesystem;

bool is_removal_folder_name(std::string_view name) {
    static constexpr std::string_view marker = ".removing-";
    if (name.empty() || name.front() != '.') return false;
    // With the first dot cut off, ".app.removing-1" has the marker at 3 and passes; "..removing-1"
    // has it at 0 and fails.
    std::string_view rest = name.substr(1);
    auto at = rest.find(marker);
    return at != std::string_view::npos && at > 0 && rest.size() > at + marker.size();
}

std::vector<fs::path> removal_leftovers(const fs::path& worktrees_folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(worktrees_folder, ec);
    if (ec == std::errc::no_such_file_or_directory) return out;
    if (ec) throw fs::filesystem_error("listing removed worktrees", worktrees_folder, ec);
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) throw fs::filesystem_error("listing removed worktrees", worktrees_folder, ec);
        if (!is_removal_folder_name(text::utf8_lossy(it->path().filename().native()))) continue;
        // Does not follow links, so a link with such a name is left out.
        auto type = it->symlink_status(ec).type();
        if (ec) throw fs::filesystem_error("reading an entry's type", it->path(), ec);
        if (type == fs::file_type::directory) out.push_back(it->path());
    }
    // A failed increment turns the iterator into the end one and leaves the loop; without this
    // check a broken listing would pass for a full one.
    if (ec) throw fs::filesystem_error("listing removed worktrees", worktrees_folder, ec);
    return out;
}

} // namespace mgd::git
