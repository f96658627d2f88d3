/*
 * Keeps the rate limits model pointed at the login behind whatever the window shows. setAppModel
 * hands over the host directory and connects the app's navigation signals, and each of them
 * recomputes the context through loginContext.
 */
#include "MGDesktop/App/WindowRateLimits.hpp"

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Hosts/HostList.hpp"

namespace mgdesktop {

mgkit::LoginContext loginContext(const AppModel& app) {
    if (app.showsChats() && app.selectedFreeChat())
        return {app.selectedFreeChat()->hostId, std::nullopt, app.selectedFreeChat()->sessionId};
    if (app.showsSchedules() && app.selectedRun()) return {app.selectedRun()->hostId, std::nullopt, app.selectedRun()->sessionId};
    if (const auto& s = app.selection()) return {s->hostId, s->workspaceId, std::nullopt};
    return {};
}

void WindowRateLimits::setAppModel(AppModel* app) {
    if (app == app_) return;
    if (app_) disconnect(app_, nullptr, this, nullptr);
    app_ = app;
    if (app) {
        auto follow = [this] {
            if (app_) setContext(loginContext(*app_));
        };
        for (auto signal : {&AppModel::selectionChanged, &AppModel::sectionChanged, &AppModel::routeChanged})
            connect(app, signal, this, follow);
        // Signals report only later changes, so follow() is also called once by hand for the
        // present selection.
        setDirectory(&app->hosts()->directory());
        follow();
    } else {
        setDirectory(nullptr);
    }
    emit appModelChanged();
}

} // namespace mgdesktop
