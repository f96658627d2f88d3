#include "MGDesktop/App/WindowViews.hpp"

#include <QQmlEngine>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/MainWindow.qml")); }
QUrl transcriptWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/TranscriptWindow.qml")); }
QUrl settingsWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SettingsWindow.qml")); }
QUrl sidebarUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/DesktopSidebar.qml")); }

void showFirstFreeChat(AppModel& app) {
    app.showChats();
    auto pick = [&app] {
        const auto chats = app.hosts()->directory().freeChatItems();
        if (chats.empty()) return false;
        app.setSelectedFreeChat(FreeChatSelection{chats.front().host->id(), chats.front().session.id});
        return true;
    };
    if (pick()) return;
    // Before the start the hosts are not there yet: pick once the first of them holds a chat.
    auto* once = new QObject(&app);
    QObject::connect(app.hosts(), &HostList::hostsChanged, once, [pick, once] {
        if (pick()) once->deleteLater();
    });
}

const std::vector<WindowView>& windowViews() {
    static const std::vector<WindowView> views{
        {QStringLiteral("main"), mainWindowUrl(), {}, false},
        {QStringLiteral("settings"), settingsWindowUrl(), [](AppModel& app) { app.setSettingsVisible(true); }, false},
        {QStringLiteral("composer"), QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ComposerWindow.qml")), {}, false},
        {QStringLiteral("sidebar"), sidebarUrl(), {}, false},
        {QStringLiteral("sidebar-options"), mainWindowUrl(), [](AppModel& app) { app.setSidebarPopover(QStringLiteral("viewOptions")); },
         false},
        {QStringLiteral("symbols"), QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SymbolsWindow.qml")), {}, false},
        {QStringLiteral("transcript"), transcriptWindowUrl(), {}, true},
        {QStringLiteral("free-chats"), mainWindowUrl(), [](AppModel& app) { showFirstFreeChat(app); }, false},
    };
    return views;
}

const WindowView* windowView(const QString& name) {
    for (const auto& v : windowViews())
        if (v.name == name) return &v;
    return nullptr;
}

QStringList windowViewNames() {
    QStringList out;
    for (const auto& v : windowViews()) out << v.name;
    return out;
}

void prepareEngine(QQmlEngine& engine) {
    // The modules' qmldir files sit at the root of the resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace mgdesktop
