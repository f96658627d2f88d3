#include "MGDesktop/App/WindowViews.hpp"

#include <vector>

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Friends/FriendsPart.hpp"
#include "MGDesktop/Schedules/ScheduleEditorLaunch.hpp"
#include "MGDesktop/Settings/SettingsHostChoice.hpp"
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Samples/SampleData.hpp"
#include "MGKit/Transcript/FreedMemory.hpp"
#include "MGUI/Controls/FrameIncubator.hpp"
#include "MGUI/Controls/RendererRenewal.hpp"
#include "MGUI/Media/LocalOnlyNetwork.hpp"
#include "MGUI/Transcript/VideoFrames.hpp"

namespace mgdesktop {

QUrl mainWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/MainWindow.qml")); }
static QUrl mediaWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/MediaWindow.qml")); }
QUrl transcriptWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/TranscriptWindow.qml")); }
QUrl hostSectionsUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/HostSectionsWindow.qml")); }
QUrl settingsWindowUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SettingsWindow.qml")); }
QUrl sidebarUrl() { return QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/DesktopSidebar.qml")); }

// A new terminal of the local host outside any workspace, shown in the chats section.
QCoro::Task<void> showNewFreeTerminal(QPointer<AppModel> app) {
    auto* host = app ? app->hosts()->host("local") : nullptr;
    if (!host) co_return;
    try {
        const auto terminal = co_await host->createTerminal(std::nullopt, 100, 30);
        if (!app) co_return;
        app->showChats();
        app->setSelectedFreeTerminal(FreeTerminalSelection{host->id(), terminal.id});
    } catch (const std::exception& e) {
        if (app) app->setCommandError(QString::fromUtf8(e.what()));
    }
}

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

namespace {

// The first project group of the sidebar, or its first workspace row; previews open their
// menus, the emoji picker and the editor sheets through the sidebar's popover.
std::optional<mgkit::SidebarLine> firstLine(AppModel& app, bool project) {
    for (const auto& l : *app.hosts()->directory().sidebarLines())
        if (project ? (l.group() && l.group()->key == mgkit::GroupKey::project) : l.item() != nullptr) return l;
    return std::nullopt;
}

void showSidebarPopover(AppModel& app, const char* kind, bool project = true) {
    if (const auto l = firstLine(app, project)) app.setSidebarPopover(QString::fromLatin1(kind) + "line:" + QString::fromStdString(l->id));
}

} // namespace

const std::vector<WindowView>& windowViews() {
    static const std::vector<WindowView> views{
        {.name = QStringLiteral("main"), .url = mainWindowUrl()},
        {.name = QStringLiteral("settings"), .url = settingsWindowUrl(), .prepare = [](AppModel& app) { app.setSettingsVisible(true); }},
        {.name = QStringLiteral("composer"), .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ComposerWindow.qml"))},
        {.name = QStringLiteral("sidebar"), .url = sidebarUrl()},
        {.name = QStringLiteral("sidebar-options"),
         .url = mainWindowUrl(),
         .prepare = [](AppModel& app) { app.setSidebarPopover(QStringLiteral("viewOptions")); }},
        {.name = QStringLiteral("sidebar-menu"), .url = mainWindowUrl(), .started = [](AppModel& app) { showSidebarPopover(app, "menu:"); }},
        {.name = QStringLiteral("workspace-menu"), .url = mainWindowUrl(), .started = [](AppModel& app) { showSidebarPopover(app, "menu:", false); }},
        {.name = QStringLiteral("emoji-picker"), .url = mainWindowUrl(), .started = [](AppModel& app) { showSidebarPopover(app, "emoji:"); }},
        {.name = QStringLiteral("clone-folders"), .url = mainWindowUrl(), .started = [](AppModel& app) { showSidebarPopover(app, "cloneFolders:"); }},
        {.name = QStringLiteral("orchestrator-role"), .url = mainWindowUrl(), .started = [](AppModel& app) { showSidebarPopover(app, "orchestratorRole:", false); }},
        // The sheet over a workspace that has a role: "Edit Orchestrator".
        {.name = QStringLiteral("orchestrator-role-edit"),
         .url = mainWindowUrl(),
         .started =
             [](AppModel& app) {
                 for (const auto& l : *app.hosts()->directory().sidebarLines())
                     if (const auto* i = l.item(); i && i->workspace.orchestratorRole) {
                         app.setSidebarPopover(QStringLiteral("orchestratorRole:line:") + QString::fromStdString(l.id));
                         return;
                     }
             }},
        // A host header's update badge clicked: the settings on that host's update section.
        {.name = QStringLiteral("host-update"),
         .url = settingsWindowUrl(),
         .prepare =
             [](AppModel& app) {
                 SettingsHostChoice::of(app).choose(mgkit::SampleData::remoteHostId);
                 app.openSetting(QStringLiteral("hostUpdates"));
             }},
        {.name = QStringLiteral("symbols"), .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/SymbolsWindow.qml"))},
        {.name = QStringLiteral("transcript"), .url = transcriptWindowUrl(), .takesChat = true},
        {.name = QStringLiteral("workspace"), .url = mainWindowUrl(), .started = selectFirstLocalWorkspace},
        // The first workspace split in two: its last tab dragged to the right edge of its pane.
        {.name = QStringLiteral("workspace-panes"), .url = mainWindowUrl(), .started = selectFirstLocalWorkspace, .opened = splitPanes},
        // The first workspace with its browser panel open on the `--url` address.
        {.name = QStringLiteral("workspace-browser"),
         .url = mainWindowUrl(),
         .started = selectFirstLocalWorkspace,
         .opened = openBrowserPanel,
         .settle = std::chrono::milliseconds(3000)},
        // A live shell: the shot waits for the prompt and the commands typed into it.
        {.name = QStringLiteral("terminal"),
         .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/TerminalWindow.qml")),
         .settle = std::chrono::milliseconds(3000)},
        {.name = QStringLiteral("media"), .url = mediaWindowUrl(), .settle = std::chrono::milliseconds(2000)},
        {.name = QStringLiteral("media-viewer"), .url = mediaWindowUrl(), .settle = std::chrono::milliseconds(2000), .page = QStringLiteral("image")},
        {.name = QStringLiteral("media-viewer-video"),
         .url = mediaWindowUrl(),
         .settle = std::chrono::milliseconds(2500),
         .page = QStringLiteral("video")},
        {.name = QStringLiteral("chat-extras"), .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/ChatExtrasWindow.qml"))},
        {.name = QStringLiteral("schedules"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { app.showSchedules(); }},
        // The editor sheet of a new schedule, open over the schedules section.
        {.name = QStringLiteral("schedule-editor"),
         .url = mainWindowUrl(),
         .prepare =
             [](AppModel& app) {
                 app.showSchedules();
                 ScheduleEditorLaunch::of(app).requestNew();
             }},
        {.name = QStringLiteral("free-chats"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { showFirstFreeChat(app); }},
        // Two of the sample's free chats archived: the archived chats button under the list.
        {.name = QStringLiteral("free-chats-archived"),
         .url = mainWindowUrl(),
         .started =
             [](AppModel& app) {
                 if (auto* local = app.hosts()->host(mgkit::SampleData::hostId)) {
                     auto snapshot = mgkit::SampleData::host();
                     int archived = 0;
                     for (auto& chat : snapshot.sessions)
                         if (!chat.workspaceId && !chat.scheduleId && archived < 2) {
                             chat.archived = true;
                             ++archived;
                         }
                     local->restore(snapshot, mgkit::ConnectionState::connected());
                 }
                 showFirstFreeChat(app);
             }},
        {.name = QStringLiteral("free-terminal"), .url = mainWindowUrl(), .started = [](AppModel& app) { showNewFreeTerminal(&app); }},
        {.name = QStringLiteral("inbox"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { app.showInbox(); }},
        {.name = QStringLiteral("dashboard"), .url = mainWindowUrl(), .started = showDashboard},
        {.name = QStringLiteral("new-free-chat"), .url = mainWindowUrl(), .started = [](AppModel& app) { app.newFreeChat(); }},
        {.name = QStringLiteral("move-to-workspace"),
         .url = mainWindowUrl(),
         .started =
             [](AppModel& app) {
                 const auto chats = app.hosts()->directory().freeChatItems();
                 if (!chats.empty())
                     app.freeChats()->setSheet(FreeChatSheet::moveSheet({chats.front().host->id(), chats.front().session.id}));
             }},
        // The shared host settings sections, all at once, and the providers list and role form alone.
        {.name = QStringLiteral("settings-sections"), .url = hostSectionsUrl(), .settle = std::chrono::milliseconds(2500)},
        {.name = QStringLiteral("settings-providers"),
         .url = hostSectionsUrl(),
         .settle = std::chrono::milliseconds(2500),
         .page = QStringLiteral("providers")},
        {.name = QStringLiteral("settings-orchestrator-role"),
         .url = hostSectionsUrl(),
         .started = selectFirstLocalWorkspace,
         .settle = std::chrono::milliseconds(1500),
         .page = QStringLiteral("orchestrator")},
        {.name = QStringLiteral("panel"), .url = QUrl(QStringLiteral("qrc:/MossyGecko/Desktop/PanelWindow.qml")), .settle = std::chrono::milliseconds(1500)},
        {.name = QStringLiteral("friends"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { app.showFriends(); }},
        {.name = QStringLiteral("friend-detail"), .url = mainWindowUrl(), .prepare = [](AppModel& app) {
             app.showFriends();
             friendsModelOf(app)->push(mgkit::FriendsRoute::friendOf("maya"));
         }},
        {.name = QStringLiteral("friend-chat"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { app.showFriends(); },
         .started = [](AppModel& app) {
             const auto owned = app.hosts()->directory().ownerFriendChats(std::nullopt);
             if (!owned.empty())
                 friendsModelOf(app)->push(mgkit::FriendsRoute::ownerChat(owned.front().host->id(), owned.front().session.id));
         }},
        {.name = QStringLiteral("friend-sender-chat"), .url = mainWindowUrl(), .prepare = [](AppModel& app) { app.showFriends(); },
         .started = [](AppModel& app) {
             for (auto* h : app.hosts()->directory().hosts())
                 if (h->friends() && !h->friends()->chats.empty()) {
                     friendsModelOf(app)->push(mgkit::FriendsRoute::senderChat(h->id(), h->friends()->chats.front().session.id));
                     return;
                 }
         }},
        {.name = QStringLiteral("friend-add"), .url = mainWindowUrl(), .prepare = [](AppModel& app) {
             app.showFriends();
             friendsModelOf(app)->setSheet(mgkit::FriendsSheet::addFriend());
         }},
        // The sample workspace whose chat and workspace have agent panels: the panel row.
        {.name = QStringLiteral("workspace-panels"),
         .url = mainWindowUrl(),
         .started = [](AppModel& app) { app.selectWorkspace(QStringLiteral("local"), QStringLiteral("workspace-feature")); }},
        // A workspace with a merged pull request and an orchestrator: the toolbar's badge and button.
        {.name = QStringLiteral("workspace-toolbar"),
         .url = mainWindowUrl(),
         .started =
             [](AppModel& app) {
                 if (auto* local = app.hosts()->host(mgkit::SampleData::hostId))
                     local->restore(mgkit::SampleData::pullRequestHost(), mgkit::ConnectionState::connected());
                 app.selectWorkspace(QStringLiteral("local"), QStringLiteral("workspace-sidebar"));
             }},
        // The sample workspace of a Unity project whose editor plays: the toolbar's Unity controls.
        {.name = QStringLiteral("workspace-unity"),
         .url = mainWindowUrl(),
         .started = [](AppModel& app) { app.selectWorkspace(QStringLiteral("local"), QStringLiteral("workspace-levels")); }},
        // A failed command whose message is git's own, many lines long.
        {.name = QStringLiteral("error-alert"),
         .url = mainWindowUrl(),
         .started =
             [](AppModel& app) {
                 QStringList lines{QStringLiteral("git push failed (exit code 1):"),
                                   QStringLiteral("To github.com:orvel/gecko.git"),
                                   QStringLiteral(" ! [rejected]        fix-login -> fix-login (non-fast-forward)"),
                                   QStringLiteral("error: failed to push some refs to 'github.com:orvel/gecko.git'")};
                 for (int i = 1; i <= 60; ++i)
                     lines << QStringLiteral("remote: hook check %1: src/login/session_%1.cpp: line too long (%2 > 100)").arg(i).arg(100 + i);
                 lines << QStringLiteral("hint: Updates were rejected because the tip of your current branch is behind")
                       << QStringLiteral("hint: its remote counterpart. Integrate the remote changes (e.g.")
                       << QStringLiteral("hint: 'git pull ...') before pushing again.");
                 app.setCommandError(lines.join(QLatin1Char('\n')));
             }},
        {.name = QStringLiteral("rate-limits"),
         .url = mainWindowUrl(),
         .started = selectFirstLocalWorkspace,
         .opened = [](QObject& root, const QString&) {
             if (auto* popover = root.findChild<QObject*>(QStringLiteral("rate-limit-popover"))) popover->setProperty("visible", true);
         }},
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

void showDashboard(AppModel& app) {
    const auto items = app.hosts()->directory().dashboardItems();
    if (items.empty()) return;
    // The newest pinned panel in the side panel, the oldest in the sidebar's popover.
    app.dashboard()->setSidePanel(items.back().selection());
    app.dashboard()->setPopover(items.front().selection());
}

namespace {

// Through object children and the visual tree: a Repeater's screens have no object parent.
WorkspaceScreenModel* screenModelIn(QObject& object) {
    if (auto* found = object.findChild<WorkspaceScreenModel*>()) return found;
    QQuickItem* item = qobject_cast<QQuickItem*>(&object);
    if (auto* window = qobject_cast<QQuickWindow*>(&object)) item = window->contentItem();
    if (!item) return nullptr;
    for (auto* child : item->childItems())
        if (auto* found = screenModelIn(*child)) return found;
    return nullptr;
}

} // namespace

void splitPanes(QObject& root, const QString&) {
    auto* screen = screenModelIn(root);
    if (!screen || !screen->storedLayout().panes) return;
    const auto pane = screen->storedLayout().panes->topTrailingPane();
    if (pane.tabs.size() < 2) return;
    screen->beginDrag(QString::fromStdString(pane.tabs.back().id()));
    screen->dropOnContent(QString::fromStdString(pane.id), 990, 300, 1000, 600);
}

void openBrowserPanel(QObject& root, const QString& url) {
    auto* screen = screenModelIn(root);
    if (!screen) return;
    if (!url.isEmpty()) screen->saveBrowserURL(url);
    screen->openPanel(QStringLiteral("browser"));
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
    // Views fetch nothing from the network: one factory for every engine, shared by their loaders.
    static mgui::LocalOnlyNetworkFactory network;
    engine.setNetworkAccessManagerFactory(&network);
    // Asynchronous loads are built in small slices after frames, before any window puts Qt's own.
    mgui::FrameIncubator::install(engine);
    // Video posters before any view asks for one: a poster already held showed nothing in an
    // engine's first video, whose picture asked before the video item was complete.
    mgui::installPosterProvider(engine);
    // Before freed memory goes back, every window's renderer lets go of the buffers it keeps for
    // the largest batches it drew (a reply of megabytes long out of view, a closed chat); after a
    // closed chat, every engine's script heap is collected first.
    static std::vector<QPointer<QQmlEngine>> engines;
    std::erase_if(engines, [](const QPointer<QQmlEngine>& e) { return e.isNull(); });
    engines.emplace_back(&engine);
    mgkit::FreedMemory::releaseHook() = [](bool collect) {
        if (collect)
            for (const auto& e : engines)
                if (e) e->collectGarbage();
        for (auto* window : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isExposed()) {
                quick->releaseResources();
                // Only a renderer made anew gives back the buffers of the batches a closed chat
                // drew, and the allocator returns them once they went; a settled reply still
                // shows, so its window keeps its renderer.
                if (collect) mgui::RendererRenewal::request(quick, &mgkit::FreedMemory::returnNow);
            }
    };
}

} // namespace mgdesktop
