#pragma once
// The app's side of project imports and disk-space reclaims: the import tools' names and the
// one-line summaries the settings show after a run.

#include <array>
#include <optional>
#include <string_view>

#include <QString>

#include "mg_proto/domain/git.hpp"

namespace mgkit {

using mg_proto::domain::ChangedFile;
using mg_proto::domain::DirectoryEntry;
using mg_proto::domain::DirectoryListing;
using mg_proto::domain::FileEntry;
using mg_proto::domain::GitBranch;
using mg_proto::domain::ImportFailure;
using mg_proto::domain::ImportReport;
using mg_proto::domain::ImportSource;
using mg_proto::domain::ReclaimReport;
using mg_proto::domain::WorkspaceChanges;

inline constexpr std::array allImportSources{ImportSource::Orca, ImportSource::Paseo};
QString title(ImportSource source);

// "Imported 2 workspaces, 1 already in mossy.gecko, 3 failed".
QString summary(const ImportReport& report);
// "Reclaimed 1.2 MB in 1,234 files across 3 workspaces".
QString summary(const ReclaimReport& report);

} // namespace mgkit
