/*
 * Looks for the marker file in the folder itself and, failing that, in its direct entries, so a
 * project nested deeper is not found.
 */
#include "mgd/unity/find_project.hpp"

#include <vector>

#include "mgd/text/text.hpp"

namespace mgd::unity {

namespace fs = std::filesystem;

namespace {

bool is_unity_project(const fs::path& folder) {
    std::error_code ec;
    // An error counts as "no project", so an entry that is a plain file or cannot be read is
    // passed over.
    return fs::exists(folder / "ProjectSettings" / "ProjectVersion.txt", ec) && !ec;
}

} // namespace

std::optional<std::string> find_project(const fs::path& folder) {
    if (is_unity_project(folder))
        return std::string();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return std::nullopt;
    std::vector<fs::path> candidates;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (is_unity_project(it->path()))
            candidates.push_back(it->path());
    }
    if (candidates.empty())
        return std::nullopt;
    // fs::path compares component by component, each component by its bytes.
    const fs::path* first = &candidates.front();
    // Directory order is unspecified, so the least path wins: with projects in "b" and "a" the
    // answer is "a", whichever was listed first.
    for (const auto& c : candidates)
        if (c < *first)
            first = &c;
    return text::utf8_lossy(first->filename().native());
}

} // namespace mgd::unity
