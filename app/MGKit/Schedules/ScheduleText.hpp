/*
 * Holds the English wording of the schedules section in one place, so views and models share a
 * label instead of each spelling it. The constants are fixed strings with no translation lookup,
 * and the functions at the end build the few texts that depend on a number or a name. Nothing here
 * keeps state or decides behaviour: a sentence that describes what a schedule does has to be
 * changed by hand when that behaviour changes.
 */
#pragma once
// The fixed texts of the schedules section, its cards and its editor.

#include <cstdint>

#include <QString>

namespace mgkit::ScheduleText {

inline const QString section = QStringLiteral("Schedules");
// An icon name, not words to read: rewording it like a label would break the icon lookup.
inline const QString symbol = QStringLiteral("clock.arrow.circlepath");
inline const QString newWorktree = QStringLiteral("New worktree per run");
inline const QString archive = QStringLiteral("Archive");
inline const QString archiveTitle = QStringLiteral("Archive Schedule");
inline const QString archiveMessage =
    QStringLiteral("It stops running. Its runs and inbox messages stay in Archived, where you can delete it.");
inline const QString archived = QStringLiteral("Archived");
inline const QString endedByRunState = QStringLiteral("Ended by its run");
inline const QString deletePermanently = QStringLiteral("Delete Permanently");
inline const QString deleteMessage = QStringLiteral(
    "Its run chats and the worktrees runs created are removed too, except runs moved into a workspace. Unread inbox "
    "messages stay.");
inline const QString empty = QStringLiteral("A schedule runs a prompt as a new chat, every few minutes or at a time of day.");
inline const QString openInWorkspace = QStringLiteral("Open in Workspace");
inline const QString openInWorkspaceTitle = QStringLiteral("Move this run into its workspace?");
// A confirmed schedule whose host (or the schedule itself) went while the question was open.
inline const QString scheduleGone = QStringLiteral("This schedule is no longer on its host.");
inline const QString runs = QStringLiteral("Runs");
inline const QString chatTab = QStringLiteral("Chat");
inline const QString markRead = QStringLiteral("Mark as Read");
inline const QString markUnread = QStringLiteral("Mark as Unread");
inline const QString markRunsRead = QStringLiteral("Mark All Runs Read");
inline const QString markAllRead = QStringLiteral("Mark All Read");
inline const QString unread = QStringLiteral("Unread");
// ScheduleEditorModel has members with this name and some others below, such as keepRuns and
// checkCommand. Inside that class the plain name finds the member, so write ScheduleText:: in
// front to get the label.
inline const QString newRuns = QStringLiteral("New runs");
inline const QString newRunsFootnote = QStringLiteral("Read runs don't notify when they finish.");
inline const QString keepRuns = QStringLiteral("Keep runs");
inline const QString keepRunsFootnote = QStringLiteral("Older runs are deleted once idle and their inbox messages are read.");
inline const QString onlyBetween = QStringLiteral("Only between");
inline const QString check = QStringLiteral("Check");
inline const QString checkToggle = QStringLiteral("Only run when a check finds something");
inline const QString checkCommand = QStringLiteral("Command");
// The variable is shown literally; nothing expands it here. People copy its name into their
// scripts, so it must stay the one the check command really gets.
inline const QString checkCommandPrompt =
    QStringLiteral("Prints only new items, e.g. a script that remembers its cursor in $MG_SCHEDULE_STATE");
inline const QString checkTimeout = QStringLiteral("Timeout");
inline const QString checkFootnote = QStringLiteral(
    "Runs in the workspace before each run. Output starts the run with it after the prompt; no output skips the run; "
    "a failure is shown here.");
inline const QString testCheck = QStringLiteral("Test check");
inline const QString runNow = QStringLiteral("Run Now");
inline const QString runWithoutCheck = QStringLiteral("Run Without Check");
inline const QString checkFoundNothing = QStringLiteral("The check found nothing new");
inline const QString checkFailed = QStringLiteral("Check failed");

// Stays in seconds however large the value: the editor's top timeout of 3600 reads "3600 s", not
// "1 h".
inline QString seconds(std::uint32_t n) { return QString::number(n) + QStringLiteral(" s"); }
// Only exactly 1 takes the singular, so 0 gives "0 earlier runs".
inline QString earlierRuns(int n) {
    return n == 1 ? QStringLiteral("1 earlier run") : QString::number(n) + QStringLiteral(" earlier runs");
}
// The name is joined in rather than filled into a placeholder, so a workspace called "50%1" shows
// unchanged.
inline QString openInWorkspaceMessage(const QString& workspace) {
    return QStringLiteral("The chat moves into the tabs of ") + workspace + QStringLiteral(" and leaves the Schedules section.");
}

} // namespace mgkit::ScheduleText
