/*
 * Turns the domain records and enums of projects, folders, workspaces and pull requests into the
 * strings, icons and palette colours the app shows. The functions hold no state and can be called
 * in any order. The lane functions share one shape: Done leaves its switch for the last return, so
 * a value outside the listed cases also comes out as done.
 */
#include "MGKit/Records/Projects.hpp"

#include "MGKit/Records/Coding.hpp"

namespace mgkit {

QString title(const Project& project) { return qs(project.displayName ? *project.displayName : project.name); }

QString label(const Project& project) { return qs(project.label()); }

std::string_view id(FolderKind kind) { return kind == FolderKind::project ? "project" : "workspace"; }

// Compares the text with id() of each kind, so the two directions cannot drift apart. The match is
// exact: "project" is found, "Project" gives none.
std::optional<FolderKind> folderKindFrom(std::string_view text) {
    for (auto k : allFolderKinds)
        if (id(k) == text) return k;
    return std::nullopt;
}

QString title(FolderKind kind) {
    return kind == FolderKind::project ? QStringLiteral("Project folders") : QStringLiteral("Workspace folders");
}

// A folder that belongs to a project groups workspaces; one without a project groups the projects
// themselves.
FolderKind kind(const Folder& folder) { return folder.projectId ? FolderKind::workspace : FolderKind::project; }

QString title(const Workspace& workspace) { return qs(workspace.title()); }

bool showsInSidebar(const Workspace& workspace) { return !workspace.scheduleId; }

QString title(WorkspaceStatus status) {
    switch (status) {
    case WorkspaceStatus::Doing: return QStringLiteral("Doing");
    case WorkspaceStatus::Review: return QStringLiteral("Review");
    // With no default label, a compiler can still warn when a new status is missing here.
    case WorkspaceStatus::Done: break;
    }
    return QStringLiteral("Done");
}

StateIcon stateIcon(WorkspaceStatus status) {
    switch (status) {
    case WorkspaceStatus::Doing: return StateIcon::doing;
    case WorkspaceStatus::Review: return StateIcon::review;
    case WorkspaceStatus::Done: break;
    }
    return StateIcon::done;
}

PaletteColor color(WorkspaceStatus status) {
    switch (status) {
    case WorkspaceStatus::Doing: return PaletteColor::yellow;
    case WorkspaceStatus::Review: return PaletteColor::blue;
    case WorkspaceStatus::Done: break;
    }
    return PaletteColor::green;
}

PaletteColor strongColor(WorkspaceStatus status) {
    switch (status) {
    case WorkspaceStatus::Doing: return PaletteColor::yellowStrong;
    case WorkspaceStatus::Review: return PaletteColor::blueStrong;
    case WorkspaceStatus::Done: break;
    }
    return PaletteColor::greenStrong;
}

QString summary(const OrchestratorRole& role) {
    // Only presence counts: an empty responsibility still gives "Orchestrator: ".
    if (!role.responsibility) return QStringLiteral("Orchestrator");
    return QStringLiteral("Orchestrator: ") + qs(*role.responsibility);
}

QString sigil(PullRequestProvider provider) {
    return provider == PullRequestProvider::Github ? QStringLiteral("#") : QStringLiteral("!");
}

QString reference(const PullRequest& pullRequest) {
    return sigil(pullRequest.provider) + QString::number(pullRequest.number);
}

QString label(PullRequestState state) { return qs(mg_proto::json::enum_text(state)); }

} // namespace mgkit
