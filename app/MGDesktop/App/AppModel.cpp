/*
 * Holds what the main window shows and tells QML when it moves. Setters for sections and
 * selections change the fields and then emit; section and selection signals both feed
 * routeChanged, which refreshes a stored snapshot and then records the shown state in the history.
 * Changes of the hosts' tables take another way in: they are compared with the snapshots, and a
 * signal goes out only when the visible result differs. History work goes through short-lived
 * NavigationHistoryController objects built on this model. The constructor's wiring order matters,
 * since the snapshots must be current before later listeners run.
 */
#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Dashboard/DashboardController.hpp"
#include "MGDesktop/Friends/FriendsPart.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>

#include "MGDesktop/Navigation/NavigationHistoryController.hpp"
#include "MGDesktop/Settings/SettingsPanes.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Model/TypingActivity.hpp"
#include "MGKit/Records/Projects.hpp"

#include <QVariantMap>

namespace mgdesktop {

// Leaves settingsFile and identity unset, so the app's own settings apply and the constructor sets
// no identity. The developmentDaemon path stays empty unless the build defines its macro.
AppEnvironment AppEnvironment::forApp() {
    AppEnvironment e;
    // applicationDirPath() needs an existing application object. As forApp() is the constructor's
    // default argument, that object must be created before a default AppModel.
    e.bundledDaemon = QCoreApplication::applicationDirPath() + QStringLiteral("/mgd");
#ifdef MG_DEVELOPMENT_DAEMON
    e.developmentDaemon = QStringLiteral(MG_DEVELOPMENT_DAEMON);
#endif
    e.appVersion = QStringLiteral(MG_APP_VERSION);
    auto name = QHostInfo::localHostName();
    // The name is never left empty: a machine without a host name appears as "Linux".
    e.clientName = name.isEmpty() ? std::string("Linux") : name.toStdString();
    return e;
}

QString connectionStatusText(const mgkit::ConnectionState& state) {
    switch (state.kind) {
    case mgkit::ConnectionState::Case::connecting: return QStringLiteral("Connecting\u2026");
    case mgkit::ConnectionState::Case::connected: return QStringLiteral("Connected");
    case mgkit::ConnectionState::Case::disconnected:
        return state.reason.isEmpty() ? QStringLiteral("Disconnected") : state.reason;
    }
    // Reached only by a kind outside the three cases, which gives an empty text.
    return {};
}

// Members initialise in the order the header declares them, not the order written here. env_ must
// stay declared first, because daemon_, hosts_, permissions_ and updates_ all read it after the
// argument has been moved into it.
AppModel::AppModel(AppEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)),
      daemon_(env_.env, env_.bundledDaemon, env_.developmentDaemon),
      hosts_(new HostList(env_.clientName.empty() ? std::string("Linux") : env_.clientName, env_.settingsFile, this)),
      permissions_(new PermissionsModel(PermissionChecks::launch(env_.env), env_.settingsFile, this)),
      updates_(new UpdateController(env_.appVersion, env_.settingsFile, this)), settingFlash_(new SettingFlash(this)),
      freeChats_(new FreeChatsModel(this)),
      dashboard_(new DashboardModel(this)), drafts_(new mgkit::ComposerDrafts(mgkit::Clock::system(), this)),
      reveal_(new mgkit::TranscriptReveal(this)) {
    if (env_.identity) hosts_->setIdentity(*env_.identity);
    // Set before the model is used, so that each host announced through this hook gets its table
    // signals connected.
    hosts_->onHostAdded = [this](mgkit::HostModel* h) { watchHost(h); };
    // What was last told is what later table changes compare with.
    connect(this, &AppModel::routeChanged, this, [this] { lastRoute_ = routeState(); });
    connect(this, &AppModel::navigationChanged, this, [this] { lastNavigation_ = navigationState(); });
    connect(&history_, &NavigationHistoryModel::changed, this, &AppModel::navigationChanged);
    // Both signals end in routeChanged, so a setter that emits one of them needs no routeChanged
    // of its own. Direct connections run in the order they were made: lastRoute_ is refreshed
    // first and recordShown runs after it.
    connect(this, &AppModel::sectionChanged, this, &AppModel::routeChanged);
    connect(this, &AppModel::selectionChanged, this, &AppModel::routeChanged);
    // Every change of what the window shows goes into the history; moving through the history
    // records nothing, as its entry is already current.
    connect(this, &AppModel::routeChanged, this, &AppModel::recordShown);
    connect(hosts_, &HostList::hostsChanged, this, [this] {
        emit preferencesChanged();
        hostTablesChanged();
        keepDashboard();
    });
    // Seeds the snapshots. Otherwise the first table change would be compared with a default
    // RouteState, whose detailRoute is empty, and would count as a move even if nothing visible
    // changed.
    lastRoute_ = routeState();
    lastNavigation_ = navigationState();
    // Quitting (the menu, Ctrl+Q, the last window closed) saves the typing that waits, for about
    // a second at most, before the program ends.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { drafts_->saveBeforeEnd(std::chrono::seconds(1)); });
    // Under a plain QCoreApplication, as in a program without windows, caretRest_ stays null and
    // callers of caretRest() must expect that.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) caretRest_ = std::make_unique<mgui::CaretRest>();
}

// Runs before the members and the child objects are destroyed, so the daemon controller is
// cancelled while the hosts and the other models still exist.
AppModel::~AppModel() { daemon_.cancel(); }

// Every table signal leads to the same comparison, so a busy host does not by itself make the
// window re-read its route. Preferences are passed on without comparison, and panels concern only
// the dashboard.
void AppModel::watchHost(mgkit::HostModel* h) {
    // What the window routes to and which history entries stay available follow the tables.
    auto changed = [this] { hostTablesChanged(); };
    connect(h, &mgkit::HostModel::workspacesChanged, this, changed);
    connect(h, &mgkit::HostModel::projectsChanged, this, changed);
    connect(h, &mgkit::HostModel::sessionsChanged, this, changed);
    connect(h, &mgkit::HostModel::stateChanged, this, changed);
    connect(h, &mgkit::HostModel::inboxChanged, this, changed);
    connect(h, &mgkit::HostModel::terminalsChanged, this, changed);
    connect(h, &mgkit::HostModel::infoChanged, this, changed);
    connect(h, &mgkit::HostModel::preferencesChanged, this, &AppModel::preferencesChanged);
    connect(h, &mgkit::HostModel::panelsChanged, this, &AppModel::keepDashboard);
}

// Gathers the selections of all dashboard items that the directory still has, across hosts, and
// passes them on as the complete set to keep. A partial list would drop panels that still exist.
void AppModel::keepDashboard() {
    std::vector<mgkit::DashboardSelection> kept;
    for (const auto& item : hosts_->directory().dashboardItems()) kept.push_back(item.selection());
    DashboardController(*this).keepOnly(kept);
}

// Emitting also refreshes the snapshot through the constructor's connections, so a second call
// without a further change is silent. The route goes first because it may record a history entry;
// if that emits navigationChanged, lastNavigation_ is already current when the second test runs.
void AppModel::hostTablesChanged() {
    if (routeState() != lastRoute_) emit routeChanged();
    if (navigationState() != lastNavigation_) emit navigationChanged();
}

// Keeps a copy of the workspace and not just its id, because detailRoute stays "workspace" when,
// for example, its branch changes, while the title shown does not.
AppModel::RouteState AppModel::routeState() const {
    return RouteState{detailRoute(), selectedWorkspace(), hasNoProjects(), canOpenTabs(), canStartFreeChat()};
}

AppModel::NavigationState AppModel::navigationState() const {
    // The controller takes a mutable model, hence the cast; only the reachable indices are asked
    // for here.
    NavigationHistoryController c(const_cast<AppModel&>(*this));
    return NavigationState{c.indices(NavigationDirection::back), c.indices(NavigationDirection::forward)};
}

// ---- sections and selections ----

void AppModel::setSections(bool friends, bool schedules, bool inbox, bool chats) {
    // Callers pass at most one true flag. All four are written before the one signal, so a
    // listener never sees two sections on.
    if (showsFriends_ == friends && showsSchedules_ == schedules && showsInbox_ == inbox && showsChats_ == chats) return;
    showsFriends_ = friends;
    showsSchedules_ = schedules;
    showsInbox_ = inbox;
    showsChats_ = chats;
    emit sectionChanged();
}

void AppModel::setSelection(std::optional<WorkspaceSelection> s) {
    const bool changed = s != selection_;
    // The chats left behind save their drafts at once rather than when their timers run out.
    if (changed && selection_) drafts_->leave(mgkit::WorkspaceSelection{selection_->hostId, selection_->workspaceId}, hosts_->directory());
    // The old selection is needed for leaving its drafts, so it is replaced only after that, and
    // the comparison is made before the move empties the argument.
    selection_ = std::move(s);
    // Also for an equal assignment: a workspace in front hides every section. The flags go
    // before anyone hears of the change, so nobody sees a section and a workspace at once.
    bool sectionsChanged = false;
    // Clearing the selection touches neither lastSelection_ nor the flags: new tabs can still go
    // to the last workspace, and the show methods set their own section afterwards.
    if (selection_) {
        lastSelection_ = selection_;
        sectionsChanged = showsFriends_ || showsSchedules_ || showsInbox_ || showsChats_;
        showsFriends_ = showsSchedules_ = showsInbox_ = showsChats_ = false;
    }
    // Going from the inbox to a workspace emits both signals, and detailRoute() already answers
    // "workspace" at the first, since showsInbox_ was cleared above.
    if (changed) emit selectionChanged();
    if (sectionsChanged) emit sectionChanged();
}

void AppModel::setSelectedRun(std::optional<RunSelection> r) {
    if (r == selectedRun_) return;
    // The drafts of the run left behind are handled while selectedRun_ still names it. An equal
    // assignment returns earlier and leaves nothing.
    if (selectedRun_) drafts_->leave(mgkit::RunSelection{selectedRun_->hostId, selectedRun_->sessionId});
    selectedRun_ = std::move(r);
    emit routeChanged();
}

void AppModel::setSelectedInboxMessage(std::optional<InboxSelection> m) {
    if (m == selectedInbox_) return;
    selectedInbox_ = std::move(m);
    emit routeChanged();
}

void AppModel::setSelectedFreeChat(std::optional<FreeChatSelection> c) {
    if (c == selectedFreeChat_) return;
    if (selectedFreeChat_) drafts_->leave(mgkit::FreeChatSelection{selectedFreeChat_->hostId, selectedFreeChat_->sessionId});
    selectedFreeChat_ = std::move(c);
    emit routeChanged();
}

void AppModel::setSelectedFreeTerminal(std::optional<FreeTerminalSelection> t) {
    if (t == selectedFreeTerminal_) return;
    selectedFreeTerminal_ = std::move(t);
    emit routeChanged();
}

void AppModel::showSchedules() {
    // The selection goes first. In the reverse order the section would be announced while a
    // workspace was still selected. The other show methods keep the same order.
    setSelection(std::nullopt);
    setSections(false, true, false, false);
}
void AppModel::showInbox() {
    setSelection(std::nullopt);
    setSections(false, false, true, false);
}
void AppModel::showChats() {
    setSelection(std::nullopt);
    setSections(false, false, false, true);
}
void AppModel::showFriends() {
    setSelection(std::nullopt);
    setSections(true, false, false, false);
}

// The ids are not checked against the host. Until its table holds the workspace,
// selectedWorkspace() is empty and the route reads "empty".
void AppModel::selectWorkspace(const QString& hostId, const QString& workspaceId) {
    setSelection(WorkspaceSelection{hostId.toStdString(), workspaceId.toStdString()});
}

namespace {

// Selects the tab in the workspace's stored layout once it is loaded; the screen already shows the
// workspace meanwhile. A failed write keeps the selection where it is, so it is not reported.
QCoro::Task<void> selectTabInLayout(QPointer<mgkit::HostModel> host, mgkit::Workspace workspace, mgkit::WorkspaceTab tab) {
    // The coroutine outlives its caller, so workspace and tab are taken by value and the host
    // through a QPointer, which becomes null if the host is destroyed during the wait. Hence the
    // test right after it.
    co_await host->loadLayouts(workspace);
    if (!host) co_return;
    auto layout = host->workspaceLayout(workspace);
    layout.select(tab);
    try {
        co_await host->focusWorkspaceLayout(std::move(layout), workspace.id);
    } catch (const std::exception&) {
    }
}

// The layout's tab for the history's: the same kind and id text.
std::optional<mgkit::WorkspaceTab> layoutTab(const WorkspaceTab& tab) {
    const char* kind = "session";
    switch (tab.kind) {
    case WorkspaceTab::Kind::session: kind = "session"; break;
    case WorkspaceTab::Kind::terminal: kind = "terminal"; break;
    case WorkspaceTab::Kind::panel: kind = "panel"; break;
    case WorkspaceTab::Kind::agentPanel: kind = "agentPanel"; break;
    }
    // The id joins kind and text with a colon: a terminal with id "t1" becomes "terminal:t1". The
    // result is optional, and the caller skips the layout step when it is empty.
    return mgkit::WorkspaceTab::fromId(std::string(kind) + ":" + tab.id);
}

} // namespace

// Selecting and recording come before the lookups, so the workspace stays selected and the entry
// stays in the history even if the host or workspace is not known yet; only the layout step is
// skipped then.
void AppModel::open(const WorkspaceSelection& selection, const WorkspaceTab& tab) {
    setSelection(selection);
    history_.record(NavigationEntry{selection, tab});
    auto* host = hosts_->host(selection.hostId);
    if (!host) return;
    auto it = host->workspaces().find(selection.workspaceId);
    if (it == host->workspaces().end()) return;
    // A layout held while the user typed gives way, so the tab shows at once.
    mgkit::typingOf(*host).end();
    // Not awaited: the task starts at once and goes on after open() returns.
    if (auto shown = layoutTab(tab)) selectTabInLayout(host, it->second, *shown);
}

void AppModel::openLink(const QString& link) {
    // Invitations are tried first, and the return keeps one from also being proposed as a host.
    if (auto invite = mgkit::FriendInvite::fromLink(link)) {
        showFriends();
        friendsModelOf(*this)->setSheet(mgkit::FriendsSheet::inviteFrom(std::move(*invite)));
        return;
    }
    // A link that is neither an invitation nor a pairing link changes nothing and shows nothing.
    try {
        hosts_->propose(link);
    } catch (const std::exception&) {
    }
}

QString AppModel::detailRoute() const {
    if (showsSchedules_) return QStringLiteral("schedules");
    if (showsInbox_) return QStringLiteral("inbox");
    if (showsChats_) return QStringLiteral("chats");
    if (showsFriends_) return QStringLiteral("friends");
    // Asks for the workspace itself, not just selection_: one that has gone from its host's table
    // gives "empty" although the selection is still set.
    if (selectedWorkspace()) return QStringLiteral("workspace");
    return QStringLiteral("empty");
}

// Returns a copy, so the caller's value does not depend on the host's table afterwards. No
// selection, an unknown host and a missing workspace all give the same empty result.
std::optional<mgkit::Workspace> AppModel::selectedWorkspace() const {
    if (!selection_) return std::nullopt;
    auto* h = hosts_->host(selection_->hostId);
    if (!h) return std::nullopt;
    auto it = h->workspaces().find(selection_->workspaceId);
    if (it == h->workspaces().end()) return std::nullopt;
    return it->second;
}

QString AppModel::selectedWorkspaceTitle() const {
    auto w = selectedWorkspace();
    if (!w) return {};
    if (w->branch && !w->branch->empty()) return QString::fromStdString(*w->branch);
    // Without a branch the folder name serves: "/work/fix-login" gives "fix-login".
    return QFileInfo(QString::fromStdString(w->worktreePath)).fileName();
}

QString AppModel::selectionProjectId() const {
    auto w = selectedWorkspace();
    return w ? QString::fromStdString(w->projectId) : QString();
}

QString AppModel::selectedWorkspaceSubtitle() const {
    auto w = selectedWorkspace();
    auto* h = w && selection_ ? hosts_->host(selection_->hostId) : nullptr;
    if (!h) return {};
    auto p = h->projects().find(w->projectId);
    return p == h->projects().end() ? QString() : mgkit::label(p->second);
}

// Disconnected hosts are skipped, even if they list projects. One connected host without projects
// beside a disconnected one with three gives true; with no host connected the answer is false, so
// the no-projects card does not show while everything is still connecting.
bool AppModel::hasNoProjects() const {
    bool anyConnected = false;
    for (auto* h : hosts_->hosts()) {
        if (!h->isConnected()) continue;
        anyConnected = true;
        if (!h->projects().empty()) return false;
    }
    return anyConnected;
}

QString AppModel::emptyStateTitle() const {
    return hasNoProjects() ? mgkit::NoProjectsText::title : QStringLiteral("No workspace selected");
}

QString AppModel::emptyStateMessage() const {
    return hasNoProjects() ? mgkit::NoProjectsText::message
                           : QStringLiteral("Pick a workspace in the sidebar, or start a new branch.");
}

QString AppModel::emptyStateAction() const { return mgkit::NoProjectsText::action; }

void AppModel::setSettingsPane(const QString& pane) {
    if (!settingsPaneInfo(pane) || pane == settingsPane_) return;
    settingsPane_ = pane;
    emit settingsPaneChanged();
}

QVariantList AppModel::settingsPaneList() const {
    QVariantList out;
    for (const auto& p : settingsPanes()) out << QVariantMap{{"id", p.id}, {"title", p.title}};
    return out;
}

// The qualified name is needed: inside the class, the plain one would find this member instead of
// the free function.
int AppModel::settingsPaneIndex() const { return mgdesktop::settingsPaneIndex(settingsPane_); }

void AppModel::setSettingsPaneIndex(int index) {
    const auto& panes = settingsPanes();
    // Negative values are refused before the cast to an unsigned type. An index past the end
    // changes nothing either.
    if (index < 0 || std::size_t(index) >= panes.size()) return;
    setSettingsPane(panes[std::size_t(index)].id);
}

QSize AppModel::settingsWindowSize() const {
    const auto* p = settingsPaneInfo(settingsPane_);
    // Falls back to the first pane's size, which relies on the pane list not being empty.
    return p ? p->size : settingsPanes().front().size;
}

void AppModel::openSetting(const QString& settingId) {
    auto setting = MacSetting::fromId(settingId.toStdString());
    if (!setting) return;
    // A setting without a pane lives in the sidebar's view options. With one, the pane is chosen
    // before the window is shown, so it opens on the right tab, and the flash comes last, once the
    // place has been requested.
    if (auto pane = setting->pane()) {
        setSettingsPane(*pane);
        setSettingsVisible(true);
    } else {
        setSidebarPopover(QStringLiteral("viewOptions"));
    }
    settingFlash_->flash(setting->id());
}

void AppModel::setCommandError(const QString& e) {
    // Repeating the same text emits nothing; to announce an equal error again, the text must first
    // be set to something else, such as empty.
    if (e == commandError_) return;
    commandError_ = e;
    emit commandErrorChanged();
}

void AppModel::setStartupError(const QString& e) {
    if (e == startupError_) return;
    startupError_ = e;
    emit startupErrorChanged();
}

void AppModel::setDaemonRestartPending(bool pending) {
    if (pending == daemonRestartPending_) return;
    daemonRestartPending_ = pending;
    emit daemonRestartPendingChanged();
}

// ---- history ----

bool AppModel::canGoBack() const {
    return !NavigationHistoryController(const_cast<AppModel&>(*this)).indices(NavigationDirection::back).empty();
}
bool AppModel::canGoForward() const {
    return !NavigationHistoryController(const_cast<AppModel&>(*this)).indices(NavigationDirection::forward).empty();
}
QVariantList AppModel::historyMenu(bool back) const {
    NavigationHistoryController c(const_cast<AppModel&>(*this));
    QVariantList out;
    for (int i : c.indices(back ? NavigationDirection::back : NavigationDirection::forward))
        out << QVariantMap{{"index", i}, {"title", c.title(i)}};
    return out;
}
void AppModel::goToHistory(int index) { NavigationHistoryController(*this).goTo(index); }
void AppModel::goBack() { NavigationHistoryController(*this).go(NavigationDirection::back); }
void AppModel::goForward() { NavigationHistoryController(*this).go(NavigationDirection::forward); }
void AppModel::recordShown() {
    // Signals raised while an entry is being applied end here without recording.
    if (!applyingHistory_) NavigationHistoryController(*this).recordShown();
}

void AppModel::applyHistory(const std::function<void()>& show) {
    // The steps of showing an entry pass through states that are no entry of their own.
    ++applyingHistory_;
    show();
    --applyingHistory_;
    recordShown();
}

} // namespace mgdesktop
