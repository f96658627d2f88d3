#pragma once
// The limits the main window's toolbar shows: every host's Claude logins, with the one the chat
// or workspace in front uses as the current one.

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Directory/RateLimitsModel.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"

namespace mgdesktop {

class AppModel;

// Where the user is: the free chat while the chats section shows one, else the schedule run
// while the schedules show one, else the selected workspace.
mgkit::LoginContext loginContext(const AppModel& app);

class WindowRateLimits : public mgkit::RateLimitsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)

public:
    using mgkit::RateLimitsModel::RateLimitsModel;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);

signals:
    void appModelChanged();

private:
    QPointer<AppModel> app_;
};

} // namespace mgdesktop
