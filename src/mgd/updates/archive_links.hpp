#pragma once
// Where a symbolic link unpacked from an archive may point: the one rule the updater and the agent
// installer share, so that no link lets a later entry or a launch reach outside the folder.

#include <filesystem>
#include <string_view>
#include <vector>

namespace mgd::updates::archive_links {

// The names of a "/"-separated path, without empty and "." parts.
std::vector<std::string_view> components(std::string_view path);

// True when a link at `rel` (relative to the folder, without "..") to `target` stays inside the
// folder: the target is non-empty and relative, climbs ("..") only at its start and never above
// the folder from the link's own folder, then only descends. Climbing after a descent could pass
// through another link, so it is refused outright.
bool target_inside(const std::filesystem::path& rel, std::string_view target);

} // namespace mgd::updates::archive_links
