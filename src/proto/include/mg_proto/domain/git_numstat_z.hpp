#pragma once
// `git diff --numstat -z`: paths are printed raw (never quoted) and a rename names both paths, so
// every path with unusual characters and every renamed file finds its counts.

#include <map>
#include <string>
#include <string_view>

#include "mg_proto/domain/git.hpp"

namespace mg_proto::domain {

// Counts by path; a rename is entered under its new path. Binary files ("-") are left out.
std::map<std::string, LineCounts> parse_numstat_z(std::string_view output);

} // namespace mg_proto::domain
