#include "MGDesktop/App/WindowViews.hpp"

#include <QQmlEngine>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/MainWindow.qml")); }
QUrl transcriptWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/TranscriptWindow.qml")); }
QUrl settingsWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SettingsWindow.qml")); }
QUrl sidebarUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/DesktopSidebar.qml")); }

const std::vector<WindowView>& windowViews() {
    static const std::vector<WindowView> views{
        {QStringLiteral("main"), mainWindowUrl(), {}, false},
        {QStringLiteral("settings"), settingsWindowUrl(), [](AppModel& app) { app.setSettingsVisible(true); }, false},
        {QStringLiteral("composer"), QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ComposerWindow.qml")), {}, false},
        {QStringLiteral("sidebar"), sidebarUrl(), {}, false},
        {QStringLiteral("sidebar-options"), mainWindowUrl(), [](AppModel& app) { app.setSidebarPopover(QStringLiteral("viewOptions")); },
         false},
        {QStringLiteral("inbox"), mainWindowUrl(), [](AppModel& app) { app.showInbox(); }, false},
        {QStringLiteral("symbols"), QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SymbolsWindow.qml")), {}, false},
        {QStringLiteral("transcript"), transcriptWindowUrl(), {}, true},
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
