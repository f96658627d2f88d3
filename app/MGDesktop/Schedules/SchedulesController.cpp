/*
 * Carries out the schedule actions that combine host requests with changes to the app's selection.
 * The coroutines take their arguments by value, so these survive a suspension, while a host or app
 * model can vanish during one. Code that runs after a wait therefore goes through a QPointer and
 * makes a new controller from it, instead of using app_.
 */
#include "MGDesktop/Schedules/SchedulesController.hpp"

#include <QPointer>

#include "MGDesktop/Schedules/ScheduleFolds.hpp"
#include "MGKit/Protocol/Error.hpp"
#include "MGKit/Records/Projects.hpp"

namespace mgdesktop {

namespace {

// The item's host, still there after a wait.
mgkit::HostModel& alive(const QPointer<mgkit::HostModel>& host) {
    // The throw travels through the awaiting task to its caller, so a host lost between two
    // requests ends the action as an ordinary failure.
    if (!host) throw mgkit::Error(QStringLiteral("The connection closed."));
    return *host;
}

} // namespace

void SchedulesController::showRun(const RunSelection& run) {
    app_.showSchedules();
    app_.setSelectedRun(run);
    // Called directly although ScheduleFolds follows the route itself: of() may create the folds
    // only now, after the route change it would have listened for.
    ScheduleFolds::of(app_).unfoldRuns(run);
}

mgkit::ScheduleEditorModel* SchedulesController::edit(const mgkit::ScheduleItem& item, QObject* parent) {
    // The task is started and not awaited, so the editor does not wait for the host. Host and id
    // are passed as arguments, which the coroutine keeps, and its failure is swallowed inside.
    if (item.schedule.checkFailureUnseen)
        [](QPointer<mgkit::HostModel> host, std::string id) -> QCoro::Task<void> {
            try {
                if (host) co_await host->markScheduleCheckSeen(id);
            } catch (const std::exception&) {
            }
        }(item.host, item.schedule.id);
    return new mgkit::ScheduleEditorModel(app_.hosts()->directory(), item, parent);
}

QCoro::Task<bool> SchedulesController::runNow(mgkit::ScheduleItem item, bool skipCheck) {
    QPointer<mgkit::HostModel> host(item.host);
    QPointer<AppModel> app(&app_);
    const auto id = item.schedule.id;
    if (item.schedule.checkFailureUnseen) co_await alive(host).markScheduleCheckSeen(id);
    auto run = co_await alive(host).runScheduleNow(id, skipCheck);
    if (!run) co_return false;
    // The run has started even if the app model or host is gone by now; then the selection is left
    // alone and the result is still true.
    if (app && host) SchedulesController(*app).showRun(RunSelection{host->id(), run->id});
    co_return true;
}

QCoro::Task<void> SchedulesController::remove(mgkit::ScheduleItem item) {
    if (const auto& selected = app_.selectedRun(); selected && selected->hostId == item.host->id()) {
        for (const auto& run : item.runs())
            if (run.id == selected->sessionId) {
                // selected is bound by reference, so the loop ends here rather than read it after
                // the selection is cleared.
                app_.setSelectedRun(std::nullopt);
                break;
            }
    }
    co_await item.host->deleteSchedule(item.schedule.id);
}

QCoro::Task<void> SchedulesController::setUnread(bool unread, mgkit::AgentSession run, mgkit::ScheduleItem item) {
    if (!unread) {
        co_await item.host->markSessionRead(run.id);
        co_return;
    }
    // Leaves the run before marking it unread, so that an unread run does not stay open.
    if (app_.selectedRun() == RunSelection{item.host->id(), run.id}) app_.setSelectedRun(std::nullopt);
    co_await item.host->markSessionUnread(run.id);
}

QString SchedulesController::workspaceTitle(const RunSelection& run) const {
    auto* host = app_.hosts()->host(run.hostId);
    if (!host) return {};
    auto session = host->sessions().find(run.sessionId);
    if (session == host->sessions().end() || !session->second.workspaceId) return {};
    auto ws = host->workspaces().find(*session->second.workspaceId);
    return ws == host->workspaces().end() ? QString() : mgkit::title(ws->second);
}

QCoro::Task<void> SchedulesController::openInWorkspace(RunSelection run) {
    QPointer<AppModel> app(&app_);
    auto& directory = app_.hosts()->directory();
    const auto workspace = co_await directory.promote(mgkit::RunSelection{run.hostId, run.sessionId});
    // The directory reference above belongs to the app model, so after the wait it is fetched
    // again, and only if the app model still exists.
    if (!app) co_return;
    app->setSelectedRun(std::nullopt);
    const auto place = app->hosts()->directory().place(run.sessionId, workspace);
    // The directory decides where the chat now lives. If it still places it as a run, the run is
    // selected again in the schedules; otherwise its workspace opens on the session's tab.
    if (place.kind == mgkit::ChatPlace::Case::run) {
        SchedulesController(*app).showRun(RunSelection{place.run.hostId, place.run.sessionId});
        co_return;
    }
    app->open(WorkspaceSelection{place.workspace.hostId, place.workspace.workspaceId},
              WorkspaceTab::session(run.sessionId));
}

} // namespace mgdesktop
