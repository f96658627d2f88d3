#pragma once
// The schedule actions that take more than one host request or move the app's selection: run
// now, delete, mark a run read or unread, and move a run into its workspace. Failures are the
// host's, rethrown unchanged for the caller to show.

#include <qcoro/qcorotask.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Schedules/ScheduleEditorModel.hpp"

namespace mgdesktop {

class SchedulesController {
public:
    explicit SchedulesController(AppModel& app) : app_(app) {}

    // The schedules section with the run selected, its schedule unfolded where needed.
    void showRun(const RunSelection& run);
    // The editor on the schedule. An unseen check failure is marked seen on the way, without
    // waiting and whatever comes of it.
    mgkit::ScheduleEditorModel* edit(const mgkit::ScheduleItem& item, QObject* parent);
    // Whether a run started: none when the pre-run check found nothing. An unseen check failure
    // is marked seen first; when that fails nothing runs.
    QCoro::Task<bool> runNow(mgkit::ScheduleItem item, bool skipCheck);
    // Clears the selected run when it is one of the schedule's, even when the delete then fails.
    QCoro::Task<void> remove(mgkit::ScheduleItem item);
    QCoro::Task<void> setUnread(bool unread, mgkit::AgentSession run, mgkit::ScheduleItem item);
    // The branch (or folder name) of the run's workspace; empty when any of it is gone.
    QString workspaceTitle(const RunSelection& run) const;
    // Moves the run into its workspace's tabs and opens it there.
    QCoro::Task<void> openInWorkspace(RunSelection run);

private:
    AppModel& app_;
};

} // namespace mgdesktop
