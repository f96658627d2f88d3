/*
 * Keeps a wish for the editor as a single flag, so several requests before a take() open one
 * editor.
 */
#include "MGDesktop/Schedules/ScheduleEditorLaunch.hpp"

namespace mgdesktop {

ScheduleEditorLaunch& ScheduleEditorLaunch::of(AppModel& app) {
    if (auto* l = app.findChild<ScheduleEditorLaunch*>(QString(), Qt::FindDirectChildrenOnly)) return *l;
    return *new ScheduleEditorLaunch(app);
}

void ScheduleEditorLaunch::requestNew() {
    // Set before the signal, because a listener may call take() while it is being emitted.
    pending_ = true;
    emit requested();
}

bool ScheduleEditorLaunch::take() {
    const bool was = pending_;
    pending_ = false;
    return was;
}

} // namespace mgdesktop
