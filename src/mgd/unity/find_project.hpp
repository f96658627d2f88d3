#pragma once
// Finding the Unity project of a checkout: the checkout itself, or one folder one level below it.

#include <filesystem>
#include <optional>
#include <string>

namespace mgd::unity {

// "" when `folder` holds ProjectSettings/ProjectVersion.txt; else the name of the first entry
// (by path components) that holds one; none otherwise, also when the folder cannot be listed.
std::optional<std::string> find_project(const std::filesystem::path& folder);

} // namespace mgd::unity
