/*
 * Makes the C++ models and items known to QML under one module name and version, so that QML files
 * can import them. Types that QML may instantiate are registered apart from those it can only
 * receive from C++.
 */
#include "MGDesktop/App/QmlTypes.hpp"

#include <QQmlEngine>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Settings/ChatsSettingsModel.hpp"
#include "MGDesktop/Settings/HostFeaturesModel.hpp"
#include "MGDesktop/Settings/HostSections.hpp"
#include "MGDesktop/Settings/HostsSettingsModel.hpp"
#include "MGDesktop/Settings/SettingsSearchModel.hpp"
#include "MGDesktop/Sheets/AddProjectModel.hpp"
#include "MGDesktop/Views/QrCodeItem.hpp"
#include "MGDesktop/Views/WindowSpace.hpp"
#include "MGDesktop/Sheets/NewWorkspaceModel.hpp"

namespace mgdesktop {

// Call this before loading QML that imports the module, since the import resolves against what is
// registered by then.
void registerQmlTypes() {
    // Later calls return at once, so more than one start path may call this. The flag is set
    // without a lock, which presumes calls from one thread.
    static bool done = false;
    if (done) return;
    done = true;
    const char* uri = "MossyGecko.Desktop";
    // Uncreatable still lets QML name the type, for example for a property's type or its enums;
    // the text is the error shown when QML tries to create one.
    qmlRegisterUncreatableType<AppModel>(uri, 1, 0, "AppModel", QStringLiteral("The app has one, given to each window."));
    qmlRegisterUncreatableType<HostList>(uri, 1, 0, "HostList", QStringLiteral("The app model owns it."));
    qmlRegisterUncreatableType<mgkit::HostModel>(uri, 1, 0, "HostModel", QStringLiteral("The host list owns them."));
    // A creatable type needs a default constructor, because the QML engine builds the object
    // itself; whatever else it needs must come through properties or calls afterwards.
    qmlRegisterType<HostsSettingsModel>(uri, 1, 0, "HostsSettingsModel");
    qmlRegisterType<AddProjectModel>(uri, 1, 0, "AddProjectModel");
    qmlRegisterUncreatableType<PermissionsModel>(uri, 1, 0, "PermissionsModel", QStringLiteral("The app model owns it."));
    qmlRegisterType<PermissionsWatcher>(uri, 1, 0, "PermissionsWatcher");
    qmlRegisterUncreatableType<UpdateController>(uri, 1, 0, "UpdateController", QStringLiteral("The app model owns it."));
    qmlRegisterUncreatableType<SettingFlash>(uri, 1, 0, "SettingFlash", QStringLiteral("The app model owns it."));
    qmlRegisterUncreatableType<FreeChatsModel>(uri, 1, 0, "FreeChatsModel", QStringLiteral("The app model owns it."));
    qmlRegisterType<WindowSpaceReader>(uri, 1, 0, "WindowSpaceReader");
    qmlRegisterType<HostFeaturesModel>(uri, 1, 0, "HostFeaturesModel");
    qmlRegisterType<HostSettingToggleModel>(uri, 1, 0, "HostSettingToggleModel");
    qmlRegisterType<BrowserControlModel>(uri, 1, 0, "BrowserControlModel");
    qmlRegisterType<HostUpdateModel>(uri, 1, 0, "HostUpdateModel");
    qmlRegisterType<PairedDevicesModel>(uri, 1, 0, "PairedDevicesModel");
    qmlRegisterType<AgentSleepModel>(uri, 1, 0, "AgentSleepModel");
    qmlRegisterType<ImportProjectsModel>(uri, 1, 0, "ImportProjectsModel");
    qmlRegisterType<ClaudeAccountsModel>(uri, 1, 0, "ClaudeAccountsModel");
    qmlRegisterType<ProvidersSectionModel>(uri, 1, 0, "ProvidersSectionModel");
    qmlRegisterType<QrCodeItem>(uri, 1, 0, "QrCodeItem");
    qmlRegisterType<ChatsSettingsModel>(uri, 1, 0, "ChatsSettingsModel");
    qmlRegisterType<SettingsSearchModel>(uri, 1, 0, "SettingsSearchModel");
    qmlRegisterType<NewWorkspaceModel>(uri, 1, 0, "NewWorkspaceModel");
    // A new type that C++ hands out belongs in this form, with a reason; one declared in QML takes
    // the plain form.
    qmlRegisterUncreatableType<BaseBranchModel>(uri, 1, 0, "BaseBranchModel", QStringLiteral("A sheet owns it."));
}

} // namespace mgdesktop
