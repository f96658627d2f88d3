#pragma once
// The app's side of projects, sidebar folders and workspaces: their titles and labels, the
// kinds of folder, the lanes with their words, marks and colours, and the texts of a workspace's
// orchestrator role and pull request.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

#include "MGKit/Records/StateIcon.hpp"
#include "mg_proto/domain/folder.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgkit {

using mg_proto::domain::EmojiSource;
using mg_proto::domain::Folder;
using mg_proto::domain::OrchestratorRole;
using mg_proto::domain::Project;
using mg_proto::domain::PullRequest;
using mg_proto::domain::PullRequestProvider;
using mg_proto::domain::PullRequestState;
using mg_proto::domain::Workspace;
using mg_proto::domain::WorkspacePatch;
using mg_proto::domain::WorkspaceStatus;

// The display name when the user gave one (even empty), else the name.
QString title(const Project& project);
// "emoji title" when the project has an emoji (even empty), else the title.
QString label(const Project& project);

// What a folder groups; its text is also its id.
enum class FolderKind { project, workspace };
inline constexpr std::array allFolderKinds{FolderKind::project, FolderKind::workspace};
std::string_view id(FolderKind kind);
std::optional<FolderKind> folderKindFrom(std::string_view text);
QString title(FolderKind kind);
FolderKind kind(const Folder& folder);
// The levels to which folders may nest; the host refuses deeper ones.
inline constexpr int folderMaxDepth = 3;

// The branch when there is one (even empty), else the last component of the worktree path.
QString title(const Workspace& workspace);
// Workspaces that a schedule's run made stay out of the sidebar.
bool showsInSidebar(const Workspace& workspace);

inline constexpr std::array allLanes{WorkspaceStatus::Doing, WorkspaceStatus::Review, WorkspaceStatus::Done};
QString title(WorkspaceStatus status);
StateIcon stateIcon(WorkspaceStatus status);
PaletteColor color(WorkspaceStatus status);
PaletteColor strongColor(WorkspaceStatus status);

// "Orchestrator", or "Orchestrator: " and the responsibility.
QString summary(const OrchestratorRole& role);

// "#" for GitHub pull requests, "!" for GitLab merge requests.
QString sigil(PullRequestProvider provider);
// "#42", "!42".
QString reference(const PullRequest& pullRequest);
QString label(PullRequestState state);

} // namespace mgkit
