#pragma once
// Sample data for looking at the sidebar: on a local host that has no project yet, three git
// projects with ten workspaces in all and thirty chats, made through the host's own requests.
// A host that holds projects already is left as it is.

#include <qcoro/qcorotask.h>

namespace mgdesktop {

class AppModel;

QCoro::Task<void> seedSidebarSample(AppModel& app);

} // namespace mgdesktop
