#pragma once
// A wish to open the new-schedule editor from outside the schedules section (the window views
// that show the editor): one per app model, beside it; the section takes it once it can open.

#include <QObject>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

class ScheduleEditorLaunch : public QObject {
    Q_OBJECT

public:
    static ScheduleEditorLaunch& of(AppModel& app);

    void requestNew();
    // True once per request.
    bool take();

signals:
    void requested();

private:
    explicit ScheduleEditorLaunch(AppModel& app) : QObject(&app) {}
    bool pending_ = false;
};

} // namespace mgdesktop
