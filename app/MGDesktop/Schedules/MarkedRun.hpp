#pragma once
// The run the schedules section last marked read while showing it, one per app model. A section
// screen outlives its route for a moment (the loader deletes it later), so when the route leaves
// the schedules and comes back at once, two section models see the same showing: they share this
// record, and only one of them marks the run.

#include <optional>

#include <QObject>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

class MarkedRun : public QObject {
    Q_OBJECT

public:
    static std::optional<RunSelection>& of(AppModel& app) {
        auto* marked = app.findChild<MarkedRun*>(QString(), Qt::FindDirectChildrenOnly);
        if (!marked) marked = new MarkedRun(app);
        return marked->run_;
    }

private:
    explicit MarkedRun(AppModel& app) : QObject(&app) {}
    std::optional<RunSelection> run_;
};

} // namespace mgdesktop
