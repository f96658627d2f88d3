#pragma once
// The app's one central state: the hosts, which section of the main window shows and what is
// selected in it, the navigation history, the errors the windows show, and the start sequence
// that finds or launches the local daemon and admits it as the host "local".
//
// The section flags and the workspace selection stay exclusive: switching to a section clears the
// selection and the other flags; a workspace selection clears every flag. Assigning a value equal
// to the current one notifies nobody.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGDesktop/App/DaemonController.hpp"
#include "MGDesktop/Chats/FreeChatsModel.hpp"
#include "MGDesktop/Dashboard/DashboardModel.hpp"
#include "MGDesktop/App/Selections.hpp"
#include "MGDesktop/Hosts/HostList.hpp"
#include "MGDesktop/Navigation/NavigationHistory.hpp"
#include "MGDesktop/Permissions/PermissionsModel.hpp"
#include "MGDesktop/App/UpdateController.hpp"
#include "MGDesktop/Settings/MacSetting.hpp"
#include "MGKit/Chat/ComposerDrafts.hpp"
#include "MGKit/Transcript/TranscriptReveal.hpp"
#include "MGUI/Controls/CaretRest.hpp"
#include "MGUI/Notifications/AgentNotifier.hpp"

namespace mgdesktop {

// What the app takes from its surroundings; tests replace each part.
struct AppEnvironment {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString bundledDaemon;     // the mgd installed beside the app
    QString developmentDaemon; // the mgd of the build tree
    QString settingsFile;      // empty: the app's settings
    QString appVersion;        // a local daemon of another version is restarted
    std::optional<mg_crypto::KeyPair> identity;
    std::string clientName;
    // The clock of the connect deadline.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };

    // The running program's: the daemon beside the executable, the tree's, the machine's name.
    static AppEnvironment forApp();
};

struct AppTimings {
    std::chrono::milliseconds connectWithin{30000}; // then startupError tells why, still trying
    std::chrono::milliseconds waitPoll{100};
    std::chrono::milliseconds restartPause{500};
};

// "Connecting…", "Connected", or why the host is disconnected.
QString connectionStatusText(const mgkit::ConnectionState& state);
// The start-up error of a local host past the connect limit: why its last attempt failed, kept
// in `lastReason` across the attempts that follow; none while no attempt has failed yet.
QString localConnectError(const mgkit::ConnectionState& state, QString& lastReason);

class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app has one, given to each window.")
    Q_PROPERTY(mgdesktop::HostList* hosts READ hosts CONSTANT)
    Q_PROPERTY(mgdesktop::PermissionsModel* permissions READ permissions CONSTANT)
    Q_PROPERTY(mgdesktop::UpdateController* updates READ updates CONSTANT)
    Q_PROPERTY(mgdesktop::SettingFlash* settingFlash READ settingFlash CONSTANT)
    Q_PROPERTY(mgdesktop::FreeChatsModel* freeChats READ freeChats CONSTANT)
    Q_PROPERTY(mgdesktop::DashboardModel* dashboard READ dashboard CONSTANT)
    // The window's composers, one per chat: every view of a chat writes the same draft.
    Q_PROPERTY(mgkit::ComposerDrafts* drafts READ drafts CONSTANT)
    // The window's requests to show a journal position of a chat.
    Q_PROPERTY(mgkit::TranscriptReveal* reveal READ reveal CONSTANT)
    Q_PROPERTY(QString sidebarPopover READ sidebarPopover WRITE setSidebarPopover NOTIFY sidebarPopoverChanged)
    Q_PROPERTY(bool showsFriends READ showsFriends NOTIFY sectionChanged)
    Q_PROPERTY(bool showsSchedules READ showsSchedules NOTIFY sectionChanged)
    Q_PROPERTY(bool showsInbox READ showsInbox NOTIFY sectionChanged)
    Q_PROPERTY(bool showsChats READ showsChats NOTIFY sectionChanged)
    Q_PROPERTY(QString detailRoute READ detailRoute NOTIFY routeChanged)
    Q_PROPERTY(QString selectionHostId READ selectionHostId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionProjectId READ selectionProjectId NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionWorkspaceId READ selectionWorkspaceId NOTIFY selectionChanged)
    Q_PROPERTY(mgkit::HostModel* selectedHost READ selectedHost NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedWorkspaceTitle READ selectedWorkspaceTitle NOTIFY routeChanged)
    Q_PROPERTY(QString selectedWorkspaceSubtitle READ selectedWorkspaceSubtitle NOTIFY routeChanged)
    Q_PROPERTY(QString settingsPane READ settingsPane WRITE setSettingsPane NOTIFY settingsPaneChanged)
    // The settings window's tabs, {id, title}, the shown one's place among them, and the size the
    // window takes for it.
    Q_PROPERTY(QVariantList settingsPanes READ settingsPaneList CONSTANT)
    Q_PROPERTY(int settingsPaneIndex READ settingsPaneIndex WRITE setSettingsPaneIndex NOTIFY settingsPaneChanged)
    Q_PROPERTY(QSize settingsWindowSize READ settingsWindowSize NOTIFY settingsPaneChanged)
    Q_PROPERTY(QString commandError READ commandError WRITE setCommandError NOTIFY commandErrorChanged)
    Q_PROPERTY(QString startupError READ startupError NOTIFY startupErrorChanged)
    Q_PROPERTY(bool daemonRestartPending READ daemonRestartPending NOTIFY daemonRestartPendingChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY navigationChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY navigationChanged)
    Q_PROPERTY(bool hasNoProjects READ hasNoProjects NOTIFY routeChanged)
    // The empty detail: the no-projects card while no host has a project, else "No workspace
    // selected"; both offer to add a project.
    Q_PROPERTY(QString emptyStateTitle READ emptyStateTitle NOTIFY routeChanged)
    Q_PROPERTY(QString emptyStateMessage READ emptyStateMessage NOTIFY routeChanged)
    Q_PROPERTY(QString emptyStateAction READ emptyStateAction CONSTANT)
    Q_PROPERTY(bool canOpenTabs READ canOpenTabs NOTIFY routeChanged)
    Q_PROPERTY(bool canStartFreeChat READ canStartFreeChat NOTIFY routeChanged)
    Q_PROPERTY(bool settingsVisible READ settingsVisible WRITE setSettingsVisible NOTIFY settingsVisibleChanged)

public:
    explicit AppModel(AppEnvironment environment = AppEnvironment::forApp(), QObject* parent = nullptr);
    ~AppModel() override;

    HostList* hosts() const noexcept { return hosts_; }
    PermissionsModel* permissions() const noexcept { return permissions_; }
    UpdateController* updates() const noexcept { return updates_; }
    SettingFlash* settingFlash() const noexcept { return settingFlash_; }
    FreeChatsModel* freeChats() const noexcept { return freeChats_; }
    DashboardModel* dashboard() const noexcept { return dashboard_; }
    mgkit::ComposerDrafts* drafts() const noexcept { return drafts_; }
    mgkit::TranscriptReveal* reveal() const noexcept { return reveal_; }
    // "viewOptions" while the sidebar's view options show, else empty.
    QString sidebarPopover() const { return sidebarPopover_; }
    void setSidebarPopover(const QString& p) {
        if (p == sidebarPopover_) return;
        sidebarPopover_ = p;
        emit sidebarPopoverChanged();
    }
    // A search result: the pane of the setting in the settings window (or the sidebar's view
    // options), and the setting flashes where it lives. An id of no setting does nothing.
    Q_INVOKABLE void openSetting(const QString& settingId);
    DaemonController& daemon() noexcept { return daemon_; }
    // Null without a GUI application.
    mgui::CaretRest* caretRest() noexcept { return caretRest_.get(); }
    NavigationHistoryModel& history() noexcept { return history_; }
    void setTimings(AppTimings t) { timings_ = t; }
    const AppEnvironment& environment() const noexcept { return env_; }

    // ---- sections and selections ----
    bool showsFriends() const noexcept { return showsFriends_; }
    bool showsSchedules() const noexcept { return showsSchedules_; }
    bool showsInbox() const noexcept { return showsInbox_; }
    bool showsChats() const noexcept { return showsChats_; }
    const std::optional<WorkspaceSelection>& selection() const noexcept { return selection_; }
    const std::optional<WorkspaceSelection>& lastSelection() const noexcept { return lastSelection_; }
    void setSelection(std::optional<WorkspaceSelection> s);
    const std::optional<RunSelection>& selectedRun() const noexcept { return selectedRun_; }
    void setSelectedRun(std::optional<RunSelection> r);
    const std::optional<InboxSelection>& selectedInboxMessage() const noexcept { return selectedInbox_; }
    void setSelectedInboxMessage(std::optional<InboxSelection> m);
    // Read messages are listed in the inbox too; off at start.
    bool showsReadInbox() const noexcept { return showsReadInbox_; }
    void setShowsReadInbox(bool shows) {
        if (shows == showsReadInbox_) return;
        showsReadInbox_ = shows;
        emit showsReadInboxChanged();
    }
    const std::optional<FreeChatSelection>& selectedFreeChat() const noexcept { return selectedFreeChat_; }
    void setSelectedFreeChat(std::optional<FreeChatSelection> c);
    const std::optional<FreeTerminalSelection>& selectedFreeTerminal() const noexcept { return selectedFreeTerminal_; }
    void setSelectedFreeTerminal(std::optional<FreeTerminalSelection> t);

    Q_INVOKABLE void showSchedules();
    Q_INVOKABLE void showInbox();
    Q_INVOKABLE void showChats();
    Q_INVOKABLE void showFriends();
    Q_INVOKABLE void selectWorkspace(const QString& hostId, const QString& workspaceId);
    Q_INVOKABLE void clearSelection() { setSelection(std::nullopt); }
    // Shows a tab of a workspace and records it in the history.
    void open(const WorkspaceSelection& selection, const WorkspaceTab& tab);
    // Shows a chat of a host where it lives (its workspace, the schedules for a run, the chats
    // section for a free chat), at journal entry `seq` when one is given (AppOpenChat.cpp).
    void openChat(const mgkit::AgentSession& chat, const std::string& hostId, std::optional<std::int64_t> seq = std::nullopt);
    // A chat of a workspace where it shows: a schedule's run in Schedules, any other in its tab.
    void openInWorkspace(const std::string& hostId, const std::string& sessionId, const std::string& workspaceId);
    // Routes a link opened with the app: a pairing link becomes a proposal the user confirms.
    Q_INVOKABLE void openLink(const QString& link);

    // "schedules", "inbox", "chats", "friends", "workspace" or "empty": the first that applies.
    QString detailRoute() const;
    QString selectionHostId() const { return selection_ ? QString::fromStdString(selection_->hostId) : QString(); }
    // The selected workspace's project, where "New Workspace" starts; empty without one.
    QString selectionProjectId() const;
    QString selectionWorkspaceId() const { return selection_ ? QString::fromStdString(selection_->workspaceId) : QString(); }
    std::optional<mgkit::Workspace> selectedWorkspace() const;
    // The host of the selected workspace; null without a selection.
    mgkit::HostModel* selectedHost() const { return selection_ ? hosts_->host(selection_->hostId) : nullptr; }
    QString selectedWorkspaceTitle() const;
    // The label of the selected workspace's project, under its title; empty without one.
    QString selectedWorkspaceSubtitle() const;
    // At least one host is connected and none has a project.
    bool hasNoProjects() const;
    QString emptyStateTitle() const;
    QString emptyStateMessage() const;
    QString emptyStateAction() const;

    QString settingsPane() const { return settingsPane_; }
    // A name of no pane changes nothing.
    void setSettingsPane(const QString& pane);
    QVariantList settingsPaneList() const;
    int settingsPaneIndex() const;
    void setSettingsPaneIndex(int index);
    QSize settingsWindowSize() const;
    QString commandError() const { return commandError_; }
    void setCommandError(const QString& e);
    QString startupError() const { return startupError_; }
    bool daemonRestartPending() const noexcept { return daemonRestartPending_; }
    bool settingsVisible() const noexcept { return settingsVisible_; }
    void setSettingsVisible(bool v) {
        if (v == settingsVisible_) return;
        settingsVisible_ = v;
        emit settingsVisibleChanged();
    }

    // ---- tabs of the last selected workspace (New Chat, New Terminal) ----
    // The last selected workspace is still on its host.
    bool canOpenTabs() const;
    // Start the chat (with the host's first agent) or terminal and open its tab; a failure goes
    // to commandError.
    QCoro::Task<void> newChat();
    QCoro::Task<void> newTerminal();
    Q_INVOKABLE void newChatLater() { newChat(); }
    Q_INVOKABLE void newTerminalLater() { newTerminal(); }

    // ---- chats outside workspaces (New Free Chat) ----
    // At least one host is connected.
    bool canStartFreeChat() const { return !freeChatHosts(*this).empty(); }
    // Asks the window for the sheet that starts a chat outside workspaces; nothing without a
    // connected host.
    Q_INVOKABLE void newFreeChat();

    // ---- history ----
    bool canGoBack() const;
    bool canGoForward() const;
    // The right-click menu of a history button: {index, title} nearest first.
    Q_INVOKABLE QVariantList historyMenu(bool back) const;
    Q_INVOKABLE void goToHistory(int index);
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();
    // Records what the window shows now (the window calls it as that changes).
    Q_INVOKABLE void recordShown();
    // Runs the steps that show a history entry, recording only where they end.
    void applyHistory(const std::function<void()>& show);

    // ---- start ----
    // Once per process: hosts, the local daemon, the host "local" first, the version check, and
    // the project of MG_OPEN_PROJECT. Every error ends it in startupError; it never throws.
    QCoro::Task<void> start();
    Q_INVOKABLE void startLater(); // start() from QML, not awaited
    // Instead of start(), for previews and screenshots: the built-in sample hosts, no daemon, no
    // saved hosts, a throwaway identity.
    void startWithSamples();
    bool started() const noexcept { return started_; }
    // Shuts the local daemon down, waits for it to go, starts it again and waits to connect.
    QCoro::Task<void> restartLocalDaemon();
    Q_INVOKABLE void restartLocalDaemonLater();
    // Connected with its info loaded; past the connect limit startupError says why (once an
    // attempt failed, following the newest reason), and the wait goes on.
    QCoro::Task<void> waitUntilConnected(mgkit::HostModel* host);

    // ---- notifications ----
    // Whether the window shows what the notification is about now, and showing it.
    bool isShowing(const mgkit::NotificationTarget& target) const;
    void openTarget(const mgkit::NotificationTarget& target);
    bool notifying() const noexcept { return notifier_ != nullptr; }
    // Asks the program to bring the main window to the front.
    Q_INVOKABLE void requestFront() { emit frontRequested(); }

signals:
    void sectionChanged();
    void selectionChanged();
    void routeChanged();
    void settingsPaneChanged();
    void commandErrorChanged();
    void startupErrorChanged();
    void daemonRestartPendingChanged();
    void navigationChanged();
    void settingsVisibleChanged();
    void sidebarPopoverChanged();
    void showsReadInboxChanged();
    void preferencesChanged(); // a host's user preferences, or the hosts
    void frontRequested();

private:
    void setSections(bool friends, bool schedules, bool inbox, bool chats);
    void setStartupError(const QString& e);
    void setDaemonRestartPending(bool pending);
    void watchHost(mgkit::HostModel* host);
    // After a change of the hosts' tables: the route and the history's availability are told
    // only when what they show moved.
    void hostTablesChanged();
    // A popover or side panel whose panel left the Dashboard closes.
    void keepDashboard();

    // What the route's properties show, to tell a table change that moves them from one that
    // does not.
    struct RouteState {
        QString detailRoute;
        std::optional<mgkit::Workspace> workspace;
        bool hasNoProjects = false, canOpenTabs = false, canStartFreeChat = false;
        friend bool operator==(const RouteState&, const RouteState&) = default;
    };
    struct NavigationState {
        std::vector<int> back, forward;
        friend bool operator==(const NavigationState&, const NavigationState&) = default;
    };
    RouteState routeState() const;
    NavigationState navigationState() const;
    QCoro::Task<void> restartLocalDaemonIfOutdated();
    // The local daemon is supervised: when its host is disconnected and the process it was
    // paired with is gone, ensureRunning() starts one again (or finds the one that runs now)
    // and the host reconnects to it.
    void superviseLocalDaemon(mgkit::HostModel* host);
    QCoro::Task<void> reviveLocalDaemon(mgkit::HostModel* host);
    // ensureRunning(), its failure noted as being about the connection: it goes once the local
    // host connects, where an error of the person's own action stays.
    QCoro::Task<LocalPairing> ensureLocalDaemon();
    void localHostConnected();
    // Points the host at the pairing's port and token when they changed; false when they did not.
    static bool reachLocalDaemon(mgkit::HostModel& host, const LocalPairing& pairing);
    QCoro::Task<void> openProjectAt(QString path);
    QCoro::Task<void> sleep(std::chrono::milliseconds d);
    // The desktop notifications about chats: what the directory's hosts raise is posted; a click
    // brings the window up and opens its target (AppNotifications.cpp).
    void startNotifications();

    AppEnvironment env_;
    AppTimings timings_;
    DaemonController daemon_;
    NavigationHistoryModel history_;
    HostList* hosts_;
    PermissionsModel* permissions_;
    UpdateController* updates_;
    SettingFlash* settingFlash_;
    FreeChatsModel* freeChats_;
    DashboardModel* dashboard_;
    mgkit::ComposerDrafts* drafts_;
    mgkit::TranscriptReveal* reveal_;
    QString sidebarPopover_;

    bool showsFriends_ = false, showsSchedules_ = false, showsInbox_ = false, showsChats_ = false;
    std::optional<WorkspaceSelection> selection_, lastSelection_;
    std::optional<RunSelection> selectedRun_;
    std::optional<InboxSelection> selectedInbox_;
    bool showsReadInbox_ = false;
    std::optional<FreeChatSelection> selectedFreeChat_;
    std::optional<FreeTerminalSelection> selectedFreeTerminal_;
    QString settingsPane_ = QStringLiteral("hosts");
    QString commandError_, startupError_;
    QString connectError_; // the startupError about reaching the local daemon, cleared on connecting
    bool daemonRestartPending_ = false;
    bool restarting_ = false, reviving_ = false; // the local daemon's restart, its start after it died
    bool settingsVisible_ = false;
    bool started_ = false;
    int applyingHistory_ = 0;
    RouteState lastRoute_;
    NavigationState lastNavigation_;
    std::optional<std::chrono::steady_clock::time_point> startedAt_;
    std::unique_ptr<mgui::AgentNotifier> notifier_;
    std::unique_ptr<mgui::CaretRest> caretRest_;
};

} // namespace mgdesktop
