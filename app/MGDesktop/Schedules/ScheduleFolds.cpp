/*
 * Keeps the fold state as a set of expanded schedules plus one flag, and emits changed() only when
 * something really changed, so listeners can rebuild on each signal.
 */
#include "MGDesktop/Schedules/ScheduleFolds.hpp"

namespace mgdesktop {

ScheduleFolds& ScheduleFolds::of(AppModel& app) {
    if (auto* f = app.findChild<ScheduleFolds*>(QString(), Qt::FindDirectChildrenOnly)) return *f;
    return *new ScheduleFolds(app);
}

ScheduleFolds::ScheduleFolds(AppModel& app) : QObject(&app), app_(app) {
    connect(&app, &AppModel::routeChanged, this, [this] {
        if (app_.selectedRun()) unfoldRuns(*app_.selectedRun());
    });
}

void ScheduleFolds::setShowsArchived(bool shows) {
    if (shows == showsArchived_) return;
    showsArchived_ = shows;
    emit changed();
}

void ScheduleFolds::toggle(const ScheduleSelection& s) {
    // erase() returns how many entries it removed: 0 means the schedule was folded, so it is
    // inserted.
    if (!expanded_.erase(s)) expanded_.insert(s);
    emit changed();
}

void ScheduleFolds::unfoldRuns(const RunSelection& run) {
    auto* host = app_.hosts()->host(run.hostId);
    if (!host) return;
    auto session = host->sessions().find(run.sessionId);
    if (session == host->sessions().end() || !session->second.scheduleId) return;
    const ScheduleSelection key{run.hostId, *session->second.scheduleId};
    if (expanded_.contains(key)) return;
    const auto runs = host->runsOf(key.scheduleId);
    // The front run is visible without unfolding. With runs r3, r2, r1, selecting r2 unfolds the
    // schedule and selecting r3 does not.
    if (runs.empty() || runs.front().id == run.sessionId) return;
    expanded_.insert(key);
    emit changed();
}

} // namespace mgdesktop
