#pragma once
// Which parts of the schedule list are unfolded: the archived group, and the schedules whose
// earlier runs show. Held for the life of the app (one per app model, beside it), not stored.
// Selecting a run from anywhere unfolds its schedule when the run is one of the earlier ones.

#include <set>

#include <QObject>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

class ScheduleFolds : public QObject {
    Q_OBJECT

public:
    // The folds of this app model, made on first use.
    static ScheduleFolds& of(AppModel& app);

    bool showsArchived() const noexcept { return showsArchived_; }
    void setShowsArchived(bool shows);
    bool isExpanded(const ScheduleSelection& s) const { return expanded_.contains(s); }
    void toggle(const ScheduleSelection& s);
    // Unfolds the run's schedule when the run is not its newest.
    void unfoldRuns(const RunSelection& run);

signals:
    void changed();

private:
    explicit ScheduleFolds(AppModel& app);
    AppModel& app_;
    bool showsArchived_ = false;
    std::set<ScheduleSelection> expanded_;
};

} // namespace mgdesktop
