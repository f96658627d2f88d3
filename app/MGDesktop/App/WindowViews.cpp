#include "MGDesktop/App/WindowViews.hpp"

#include <QQmlEngine>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/MainWindow.qml")); }
QUrl settingsWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SettingsWindow.qml")); }

const std::vector<WindowView>& windowViews() {
    static const std::vector<WindowView> views{
        {QStringLiteral("main"), mainWindowUrl(), {}},
        {QStringLiteral("settings"), settingsWindowUrl(), [](AppModel& app) { app.setSettingsVisible(true); }},
        {QStringLiteral("composer"), QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ComposerWindow.qml")), {}},
        {QStringLiteral("schedules"), mainWindowUrl(), [](AppModel& app) { app.showSchedules(); }},
        {QStringLiteral("symbols"), QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SymbolsWindow.qml")), {}},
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
