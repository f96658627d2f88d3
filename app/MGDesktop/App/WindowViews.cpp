#include "MGDesktop/App/WindowViews.hpp"

#include <QQmlEngine>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Records/Projects.hpp"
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
        {.name = QStringLiteral("main"), .url = mainWindowUrl()},
        {.name = QStringLiteral("settings"), .url = settingsWindowUrl(), .prepare = [](AppModel& app) { app.setSettingsVisible(true); }},
        {.name = QStringLiteral("composer"), .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ComposerWindow.qml"))},
        {.name = QStringLiteral("sidebar"), .url = sidebarUrl()},
        {.name = QStringLiteral("sidebar-options"),
         .url = mainWindowUrl(),
         .prepare = [](AppModel& app) { app.setSidebarPopover(QStringLiteral("viewOptions")); }},
        {.name = QStringLiteral("symbols"), .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SymbolsWindow.qml"))},
        {.name = QStringLiteral("transcript"), .url = transcriptWindowUrl(), .takesChat = true},
        {.name = QStringLiteral("workspace"), .url = mainWindowUrl(), .started = selectFirstLocalWorkspace},
        // A live shell: the shot waits for the prompt and the commands typed into it.
        {.name = QStringLiteral("terminal"),
         .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/TerminalWindow.qml")),
         .settle = std::chrono::milliseconds(3000)},
        {.name = QStringLiteral("chat-extras"), .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ChatExtrasWindow.qml"))},
        {.name = QStringLiteral("schedules"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { app.showSchedules(); }},
        {.name = QStringLiteral("free-chats"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { showFirstFreeChat(app); }},
        {.name = QStringLiteral("inbox"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { app.showInbox(); }},
        {.name = QStringLiteral("friends"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { app.showFriends(); }},
    };
    return views;
}

void selectFirstLocalWorkspace(AppModel& app) {
    auto* host = app.hosts()->host("local");
    if (!host) return;
    const mgkit::Workspace* first = nullptr;
    for (const auto& [id, w] : host->workspaces())
        if (mgkit::showsInSidebar(w) && (!first || mgkit::title(w) < mgkit::title(*first))) first = &w;
    if (first) app.selectWorkspace(QStringLiteral("local"), QString::fromStdString(first->id));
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
