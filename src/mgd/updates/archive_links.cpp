/*
 * Splits paths into names and decides from the text alone, without touching the disk, whether a
 * link's target stays within the unpacked folder.
 */
#include "mgd/updates/archive_links.hpp"

namespace mgd::updates::archive_links {

// The views point into the caller's text, which must outlive them. "a//./b/" gives "a" and "b".
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto part = path.substr(0, slash);
        if (!part.empty() && part != ".")
            out.push_back(part);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

bool target_inside(const std::filesystem::path& rel, std::string_view target) {
    if (target.empty() || target.front() == '/')
        return false;
    std::size_t depth = 0;
    // Each part of `rel` counts as a level, so it must come without "." parts or a trailing slash.
    for (auto it = rel.begin(); it != rel.end(); ++it)
        ++depth;
    depth = depth > 0 ? depth - 1 : 0; // the link's folder
    bool descended = false;
    for (auto part : components(target)) {
        if (part != "..") {
            descended = true;
            continue;
        }
        // For a link at "a/b/link" the depth is 2: "../../c" passes, "../../../c" climbs too far,
        // and "../c/../d" climbs after a descent.
        if (descended || depth == 0)
            return false;
        --depth;
    }
    return true;
}

} // namespace mgd::updates::archive_links
