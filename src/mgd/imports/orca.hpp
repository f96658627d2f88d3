#pragma once
// Orca's data: one SQLite profile database, read from a fresh copy (with its write-ahead log and
// shared-memory files) so that Orca's own files are never opened.

#include <filesystem>
#include <string_view>
#include <vector>

#include "mgd/imports/candidate.hpp"

namespace mgd::imports::orca {

// $MG_ORCA_DATA when set; else on macOS ~/Library/Application Support/orca, elsewhere
// $XDG_CONFIG_HOME/orca (~/.config/orca without it).
std::filesystem::path data_dir();
// data_dir()/profiles/local-default/profile-state.db.
std::filesystem::path profile();

// What reading a host where Orca never ran (no profile database) fails with.
inline constexpr std::string_view no_data = "no data of Orca was found on this host";

// The candidates of the "worktreeMeta" and "repos" documents, sorted. A missing database fails
// with `no_data`.
std::vector<Candidate> read(const std::filesystem::path& profile_db);

} // namespace mgd::imports::orca
