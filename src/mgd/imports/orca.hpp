#pragma once
// Orca's data: one SQLite profile database, read from a fresh copy (with its write-ahead log and
// shared-memory files) so that Orca's own files are never opened.

#include <filesystem>
#include <vector>

#include "mgd/imports/candidate.hpp"

namespace mgd::imports::orca {

// $MG_ORCA_DATA when set; else on macOS ~/Library/Application Support/orca, elsewhere
// $XDG_CONFIG_HOME/orca (~/.config/orca without it).
std::filesystem::path data_dir();
// data_dir()/profiles/local-default/profile-state.db.
std::filesystem::path profile();

// The candidates of the "worktreeMeta" and "repos" documents, sorted. A missing database fails
// with the database's message that profile_state_documents does not exist.
std::vector<Candidate> read(const std::filesystem::path& profile_db);

} // namespace mgd::imports::orca
