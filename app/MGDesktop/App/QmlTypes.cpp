#include "MGDesktop/App/QmlTypes.hpp"

#include <QQmlEngine>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Settings/HostsSettingsModel.hpp"
#include "MGDesktop/Sheets/AddProjectModel.hpp"

namespace mgdesktop {

void registerQmlTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* uri = "MossyGecko.Desktop";
    qmlRegisterUncreatableType<AppModel>(uri, 1, 0, "AppModel", QStringLiteral("The app has one, given to each window."));
    qmlRegisterUncreatableType<HostList>(uri, 1, 0, "HostList", QStringLiteral("The app model owns it."));
    qmlRegisterUncreatableType<mgkit::HostModel>(uri, 1, 0, "HostModel", QStringLiteral("The host list owns them."));
    qmlRegisterType<HostsSettingsModel>(uri, 1, 0, "HostsSettingsModel");
    qmlRegisterType<AddProjectModel>(uri, 1, 0, "AddProjectModel");
}

} // namespace mgdesktop
