/*
 * Backs the schedules section: it listens to the app model, the hosts, the folds and the editor
 * launch, and answers each change with refresh(), which rebuilds the cards and announces the list
 * and the run. Properties of the shown run are computed from the app's selection when read, so no
 * copy of the session is kept. Card actions arrive with a row key, which is resolved through
 * cards_ and ignored if it no longer matches. Requests go through perform(), which turns a failure
 * into the action error. Archive, delete and promote first store a confirmation, and confirm()
 * carries it out.
 */
#include "MGDesktop/Schedules/SchedulesSectionModel.hpp"

#include <algorithm>
#include <cmath>


#include "MGDesktop/Hosts/HostList.hpp"
#include "MGDesktop/Panels/PanelLinks.hpp"
#include "MGDesktop/Schedules/MarkedRun.hpp"
#include "MGDesktop/Schedules/ScheduleEditorLaunch.hpp"
#include "MGDesktop/Schedules/ScheduleFolds.hpp"
#include "MGDesktop/Schedules/SchedulesController.hpp"
#include "MGKit/Client/RequestFailure.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Panels/PanelMenu.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"

namespace mgdesktop {

// Starts on the system time, zone and clock; setTimeSource() can replace all three. Until
// setAppModel() supplies an app model, refresh() does nothing.
SchedulesSectionModel::SchedulesSectionModel(QObject* parent)
    : QObject(parent), cards_(new ScheduleCardList(this)), now_([] { return QDateTime::currentDateTime(); }),
      zone_(QTimeZone::systemTimeZone()), clock_(&mgkit::Clock::system()) {}

SchedulesSectionModel::~SchedulesSectionModel() {
    *alive_ = false;
    // Disconnected here because QObject's own destructor would do it only after this class's
    // members are gone, and a signal in between would reach a half-destroyed model.
    for (auto& c : connections_) disconnect(c);
}

// Connects to the new app model before the first refresh(), so no change falls between the two.
// Passing null drops the connections in connections_ and still emits appModelChanged().
void SchedulesSectionModel::setAppModel(AppModel* app) {
    if (app == app_) return;
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    app_ = app;
    if (app_) {
        auto& directory = app_->hosts()->directory();
        // Hosts can be added later, so each change of the host list goes through all of them
        // again; watch() copes with those already connected.
        connections_.push_back(connect(&directory, &mgkit::HostDirectory::hostsChanged, this, [this] {
            for (auto* h : app_->hosts()->hosts()) watch(h);
            refresh();
        }));
        connections_.push_back(connect(app_, &AppModel::routeChanged, this, &SchedulesSectionModel::refresh));
        connections_.push_back(
            connect(app_, &AppModel::routeChanged, this, &SchedulesSectionModel::markShownRunRead));
        connections_.push_back(connect(&ScheduleFolds::of(*app_), &ScheduleFolds::changed, this, &SchedulesSectionModel::refresh));
        connections_.push_back(connect(&ScheduleEditorLaunch::of(*app_), &ScheduleEditorLaunch::requested, this,
                                       &SchedulesSectionModel::takeLaunch));
        for (auto* h : app_->hosts()->hosts()) watch(h);
    }
    // This also opens an editor asked for before the connections above existed, provided a project
    // is there, since that requested() signal was missed.
    refresh();
    tickEachMinute();
    emit appModelChanged();
    takeLaunch();
}

void SchedulesSectionModel::watch(mgkit::HostModel* host) {
    // Cards and run texts draw on schedules, sessions, workspaces and projects alike.
    // UniqueConnection makes repeated calls harmless: without it a host seen by three calls would
    // trigger three refreshes per change. It works for member function slots, not for lambdas, so
    // the slot must stay a member function.
    for (auto signal : {&mgkit::HostModel::schedulesChanged, &mgkit::HostModel::sessionsChanged,
                        &mgkit::HostModel::workspacesChanged, &mgkit::HostModel::projectsChanged})
        connect(host, signal, this, &SchedulesSectionModel::refresh, Qt::UniqueConnection);
}

// The clock is kept as a pointer and must outlive this model. The tick is scheduled anew because
// the wait has to be measured on the new time.
void SchedulesSectionModel::setTimeSource(std::function<QDateTime()> now, QTimeZone zone, mgkit::Clock& clock) {
    now_ = std::move(now);
    zone_ = std::move(zone);
    clock_ = &clock;
    refresh();
    tickEachMinute();
}

// Keeps relative times in the texts current by refreshing at each full minute; every tick
// schedules the next from the time read then, so delays do not add up.
void SchedulesSectionModel::tickEachMinute() {
    const auto now = now_();
    // The wait lies between 1 and 60000 ms: 45000 ms into a minute leaves 15000, and exactly on
    // the minute gives 60000, not 0, so the tick cannot spin.
    const auto toNextMinute = 60000 - (now.toMSecsSinceEpoch() % 60000);
    tick_ = clock_->after(std::chrono::milliseconds(toNextMinute), [this, alive = std::weak_ptr<bool>(alive_)] {
        // The callback holds only a weak pointer to alive_, so it can tell that the model is gone
        // before it touches any member.
        if (alive.expired()) return;
        refresh();
        tickEachMinute();
    });
}

void SchedulesSectionModel::refresh() {
    if (!app_) return;
    // A launch asked for before any host had a project opens once one has.
    if (!editor_ && canCreate()) takeLaunch();
    // A tab choice belongs to one run. Once the selection moves on it is dropped, so coming back
    // to that run starts on its chat again.
    if (tabRun_ && tabRun_ != app_->selectedRun()) {
        tabRun_.reset();
        runTab_.clear();
    }
    cards_->update(app_->hosts()->directory(), ScheduleFolds::of(*app_), app_->selectedRun(), now_(), zone_);
    emit listChanged();
    // Emitted on each refresh without comparing, because title, subtitle, tabs and panel are all
    // computed on reading and any of them may have changed.
    emit runChanged();
}

// Marks a run read once per showing. Leaving the schedules or losing the selected session resets
// the shared record, so showing the same run again counts as a new showing.
void SchedulesSectionModel::markShownRunRead() {
    mgkit::HostModel* host = nullptr;
    const auto* run = selectedSession(&host);
    auto& marked = MarkedRun::of(*app_);
    if (!run || !app_->showsSchedules()) {
        marked.reset();
        return;
    }
    const RunSelection shown{host->id(), run->id};
    if (marked == shown) return;
    // Recorded before the request and even for a run already read, so that a second section model
    // returns at the check above and no second request is sent.
    marked = shown;
    if (!run->unread) return;
    ++runsMarkedRead_;
    QPointer<mgkit::HostModel> h(host);
    // The lambda captures nothing on purpose: arguments are copied into the coroutine, while
    // captures would die with the temporary lambda at the end of this statement. A failure is
    // dropped, as the user did not ask for this request.
    [](QPointer<mgkit::HostModel> h, std::string id) -> QCoro::Task<void> {
        try {
            if (h) co_await h->markSessionRead(id);
        } catch (const std::exception&) {
        }
    }(h, run->id);
}

bool SchedulesSectionModel::canMarkAllRead() const { return app_ && app_->hosts()->directory().unreadRunCount() > 0; }
bool SchedulesSectionModel::canCreate() const { return app_ && app_->hosts()->directory().hasProjects(); }

// The common lookup behind the run properties. It gives null when there is no selection, or when
// its host or session is gone, and writes hostOut only on success. The result points into the
// host's session map, so use it at once and do not keep it across a wait.
const mgkit::AgentSession* SchedulesSectionModel::selectedSession(mgkit::HostModel** hostOut) const {
    if (!app_ || !app_->selectedRun()) return nullptr;
    auto* host = app_->hosts()->host(app_->selectedRun()->hostId);
    if (!host) return nullptr;
    auto s = host->sessions().find(app_->selectedRun()->sessionId);
    if (s == host->sessions().end()) return nullptr;
    if (hostOut) *hostOut = host;
    return &s->second;
}

bool SchedulesSectionModel::hasRun() const { return selectedSession() != nullptr; }

mgkit::HostModel* SchedulesSectionModel::runHost() const {
    mgkit::HostModel* host = nullptr;
    return selectedSession(&host) ? host : nullptr;
}

QString SchedulesSectionModel::runSessionId() const {
    const auto* s = selectedSession();
    return s ? QString::fromStdString(s->id) : QString();
}

bool SchedulesSectionModel::runShowsTabs() const {
    mgkit::HostModel* host = nullptr;
    const auto* s = selectedSession(&host);
    return s && mgkit::showsChatTabs(*host, *s);
}

QString SchedulesSectionModel::runTab() const {
    // The chosen tab counts only for the run it was chosen on; otherwise the run's own chat tab is
    // the default.
    if (app_ && tabRun_ == app_->selectedRun() && !runTab_.isEmpty()) return runTab_;
    const auto* s = selectedSession();
    return s ? QString::fromStdString(mgkit::WorkspaceTab::session(s->id).id()) : QString();
}

void SchedulesSectionModel::setRunTab(const QString& tab) {
    // An unchanged choice emits nothing, which keeps a view that writes back the tab it just read
    // from looping.
    if (!app_ || (tabRun_ == app_->selectedRun() && runTab_ == tab)) return;
    tabRun_ = app_->selectedRun();
    runTab_ = tab;
    emit runChanged();
}

int SchedulesSectionModel::runTerminalId() const {
    mgkit::HostModel* host = nullptr;
    const auto* s = selectedSession(&host);
    if (!s) return -1;
    // Only a terminal tab has a terminal id; a chat or panel tab gives -1, like a missing run.
    const auto terminal = mgkit::chatTabTerminal(*host, *s, runTab().toStdString());
    return terminal ? int(*terminal) : -1;
}

QString SchedulesSectionModel::runPanelId() const {
    mgkit::HostModel* host = nullptr;
    const auto* s = selectedSession(&host);
    const auto panel = s ? mgkit::chatTabPanel(*host, *s, runTab().toStdString()) : std::nullopt;
    return panel ? QString::fromStdString(*panel) : QString();
}

// A run's panel belongs to the run's workspace: a file link selects that workspace, and a chat
// the host does not hold yet opens through it.
void SchedulesSectionModel::openPanelLink(const QVariantMap& link) {
    mgkit::HostModel* host = nullptr;
    const auto* run = app_ ? selectedSession(&host) : nullptr;
    if (!run) return;
    const auto kind = link.value(QStringLiteral("kind")).toString();
    const auto chatId = link.value(QStringLiteral("sessionId")).toString().toStdString();
    // A file link, or a chat unknown to the host, needs the run's workspace. Every other link, and
    // any link of a run without a workspace, goes to the shared openPanelLink() at the end.
    if (run->workspaceId && (kind == QLatin1String("file") || (kind == QLatin1String("chat") && !host->sessions().contains(chatId)))) {
        const auto hostId = host->id();
        const auto workspaceId = *run->workspaceId;
        if (kind == QLatin1String("file")) return app_->setSelection(WorkspaceSelection{hostId, workspaceId});
        // The position is requested before the chat opens, so it is already waiting when the chat
        // appears. A link without "seq" just opens the chat.
        if (const auto seq = link.value(QStringLiteral("seq")); seq.isValid() && !chatId.empty())
            app_->reveal()->request(chatId, seq.toLongLong());
        if (!chatId.empty()) app_->openInWorkspace(hostId, chatId, workspaceId);
        return;
    }
    mgdesktop::openPanelLink(*app_, host->id(), link);
}

QVariantList SchedulesSectionModel::runPanelMenu() const {
    mgkit::HostModel* host = nullptr;
    if (!selectedSession(&host)) return {};
    // When the shown tab is no panel, runPanelId() is empty, the lookup fails and the menu stays
    // empty.
    const auto p = host->panels().find(runPanelId().toStdString());
    if (p == host->panels().end()) return {};
    return mgkit::panelContextMenu(mgkit::panelMenuEntries(p->second, std::nullopt, false, false));
}

void SchedulesSectionModel::runPanelMenuAction(const QString& id) {
    mgkit::HostModel* host = nullptr;
    if (!selectedSession(&host)) return;
    // The panel is looked up anew, as it may have gone or changed while the menu was open. The
    // action then works on a copy, so later changes to the host's panels cannot pull it away.
    const auto p = host->panels().find(runPanelId().toStdString());
    if (p == host->panels().end()) return;
    perform([host = QPointer<mgkit::HostModel>(host), panel = p->second, action = id.toStdString()]() -> QCoro::Task<void> {
        // The host is checked inside the task, and an action for which panelMenuRequest() gives no
        // request ends without an error.
        if (!host) co_return;
        if (auto request = mgkit::panelMenuRequest(*host, panel, std::nullopt, action)) co_await std::move(*request);
    });
}

void SchedulesSectionModel::reportError(const QString& message) {
    if (!message.isEmpty()) setActionError(message);
}

// ---- the editor sheet ----

qreal SchedulesSectionModel::editorHeight(qreal contentHeight) {
    // Leaves 96 free around the sheet and caps it at 760: a content height of 700 gives 604, and
    // 900 gives 760 rather than 804. A height that is not finite also gives 760.
    const qreal most = contentHeight - 96;
    if (!std::isfinite(most)) return 760;
    return std::min(most, qreal(760));
}

// Replaces the editor, or closes it when given null; at most one is open.
void SchedulesSectionModel::openEditor(mgkit::ScheduleEditorModel* editor) {
    // deleteLater() rather than delete, because closeEditor() runs from the editor's own saved()
    // signal and the sender must survive its emission.
    if (editor_) editor_->deleteLater();
    editor_ = editor;
    if (editor_) connect(editor_, &mgkit::ScheduleEditorModel::saved, this, &SchedulesSectionModel::closeEditor);
    emit editorChanged();
}

void SchedulesSectionModel::newSchedule() {
    if (!app_ || !canCreate()) return;
    openEditor(new mgkit::ScheduleEditorModel(app_->hosts()->directory(), std::nullopt, std::nullopt, this));
}

void SchedulesSectionModel::edit(const QString& key) {
    auto item = cards_->item(key);
    if (!item || !app_) return;
    openEditor(SchedulesController(*app_).edit(*item, this));
}

void SchedulesSectionModel::closeEditor() {
    // Without an open editor there is nothing to announce, so editorChanged() is not emitted.
    if (!editor_) return;
    openEditor(nullptr);
}

void SchedulesSectionModel::takeLaunch() {
    // The order of the conditions matters: take() uses up the request, so it is reached only once
    // an editor can be made. Until then the request stays pending and refresh() tries again.
    if (app_ && canCreate() && ScheduleEditorLaunch::of(*app_).take()) newSchedule();
}

QString SchedulesSectionModel::runTitle() const {
    const auto* s = selectedSession();
    return s ? QString::fromStdString(s->title) : QString();
}

QString SchedulesSectionModel::runSubtitle() const {
    mgkit::HostModel* host = nullptr;
    const auto* s = selectedSession(&host);
    if (!s) return {};
    QStringList parts{mgkit::runStartText(*s, now_(), zone_)};
    // The workspace part is left out when the run has none or the host no longer holds it, and the
    // subtitle is then the start text without a separator.
    if (s->workspaceId)
        if (auto ws = host->workspaces().find(*s->workspaceId); ws != host->workspaces().end())
            parts << mgkit::title(ws->second);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QVariantMap SchedulesSectionModel::texts() {
    namespace T = mgkit::ScheduleText;
    return {{QStringLiteral("section"), T::section},
            {QStringLiteral("symbol"), T::symbol},
            {QStringLiteral("runNow"), T::runNow},
            {QStringLiteral("runWithoutCheck"), T::runWithoutCheck},
            {QStringLiteral("edit"), QStringLiteral("Edit")},
            {QStringLiteral("enabled"), QStringLiteral("Enabled")},
            {QStringLiteral("noRuns"), QStringLiteral("No runs yet")},
            {QStringLiteral("noSchedules"), QStringLiteral("No schedules")},
            {QStringLiteral("empty"), T::empty},
            {QStringLiteral("noRun"), QStringLiteral("No run selected")},
            {QStringLiteral("noRunMessage"), QStringLiteral("Pick a run to read its chat and continue it.")},
            {QStringLiteral("openInWorkspace"), T::openInWorkspace},
            {QStringLiteral("openInWorkspaceHelp"), QStringLiteral("Moves this chat into its workspace's tabs")},
            {QStringLiteral("markAllRead"), T::markAllRead},
            {QStringLiteral("markAllReadHelp"), QStringLiteral("Mark all runs read")},
            {QStringLiteral("newSchedule"), QStringLiteral("New Schedule")},
            {QStringLiteral("actions"), QStringLiteral("Schedule actions")},
            {QStringLiteral("unreadRuns"), QStringLiteral("Unread runs")},
            {QStringLiteral("unreadEarlier"), QStringLiteral("Unread earlier runs")},
            {QStringLiteral("unread"), T::unread},
            {QStringLiteral("failed"), QStringLiteral("Something went wrong")},
            {QStringLiteral("ok"), QStringLiteral("OK")},
            {QStringLiteral("cancel"), QStringLiteral("Cancel")}};
}

// Builds the short header menu or the full context menu of a card. For an active schedule with
// unread runs and a check, the context menu is mark read, divider, run now, run without check,
// edit, divider, archive: seven entries. The header menu has at most two: mark read, then archive,
// or delete if already archived.
QVariantList SchedulesSectionModel::cardMenu(const QString& key, bool header) const {
    auto item = cards_->item(key);
    if (!item) return {};
    namespace T = mgkit::ScheduleText;
    const auto name = QString::fromStdString(item->schedule.settings.name);
    const auto entry = [](QString title, QString action, QString symbol = {}, QString id = {}, bool destructive = false) {
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("action"), action},
                           {QStringLiteral("symbol"), symbol}, {QStringLiteral("objectName"), id},
                           {QStringLiteral("destructive"), destructive}};
    };
    const bool archived = item->schedule.archivedAt.has_value();
    QVariantList out;
    if (item->unreadRunCount() > 0)
        // The header's entry has the image, the context menu's the identifier.
        out << entry(T::markRunsRead, QStringLiteral("markRunsRead"), header ? QStringLiteral("envelope.open") : QString(),
                     header ? QString() : QStringLiteral("schedule-mark-runs-read-") + name);
    const QString ellipsis = QStringLiteral("…");
    if (header) {
        if (!archived)
            out << entry(T::archiveTitle + ellipsis, QStringLiteral("archive"), QStringLiteral("archivebox"),
                         QStringLiteral("schedule-archive-") + name);
        else
            out << entry(T::deletePermanently + ellipsis, QStringLiteral("delete"), QStringLiteral("trash"),
                         QStringLiteral("schedule-delete-") + name, true);
        return out;
    }
    const QVariantMap divider{{QStringLiteral("separator"), true}};
    // Added only after the mark-read entry, so the menu does not begin with a divider.
    if (!out.isEmpty()) out << divider;
    if (archived) {
        out << entry(T::deletePermanently + ellipsis, QStringLiteral("delete"), {}, {}, true);
        return out;
    }
    out << entry(T::runNow, QStringLiteral("runNow"));
    // Offered only where there is a check to skip.
    if (item->schedule.settings.check) out << entry(T::runWithoutCheck, QStringLiteral("runWithoutCheck"));
    out << entry(QStringLiteral("Edit") + ellipsis, QStringLiteral("edit"));
    out << divider;
    out << entry(T::archiveTitle + ellipsis, QStringLiteral("archive"));
    return out;
}

// The names must match the "action" values cardMenu() gives out; an unknown one does nothing.
void SchedulesSectionModel::choose(const QString& key, const QString& action) {
    if (action == QLatin1String("markRunsRead")) markRunsRead(key);
    else if (action == QLatin1String("archive")) askArchive(key);
    else if (action == QLatin1String("delete")) askDelete(key);
    else if (action == QLatin1String("runNow")) runNow(key);
    else if (action == QLatin1String("runWithoutCheck")) runWithoutCheck(key);
    else if (action == QLatin1String("edit")) edit(key);
}

// ---- actions ----

void SchedulesSectionModel::perform(std::function<QCoro::Task<void>()> action) { performed(std::move(action)); }

// Taking action by value is essential: the callers' lambdas are coroutines that read their
// captures after suspending, and the copy in this frame keeps those captures alive until the
// awaited task ends.
QCoro::Task<void> SchedulesSectionModel::performed(std::function<QCoro::Task<void>()> action) {
    QPointer<SchedulesSectionModel> self(this);
    const QString failure = co_await mgkit::failureOf(action());
    // An empty text means success. The model may have been destroyed during the wait, hence the
    // check through self.
    if (self && !failure.isEmpty()) self->setActionError(failure);
}

void SchedulesSectionModel::selectRun(const QString& key, const QString& sessionId) {
    auto item = cards_->item(key);
    if (!item || !app_) return;
    // Changing the selection can rebuild the cards; item is a copy, so its use below is
    // unaffected.
    SchedulesController(*app_).showRun(RunSelection{item->host->id(), sessionId.toStdString()});
    if (item->schedule.checkFailureUnseen) {
        QPointer<mgkit::HostModel> host(item->host);
        perform([host, id = item->schedule.id]() -> QCoro::Task<void> {
            if (host) co_await host->markScheduleCheckSeen(id);
        });
    }
}

void SchedulesSectionModel::runNow(const QString& key) {
    auto item = cards_->item(key);
    if (!item || !app_) return;
    QPointer<SchedulesSectionModel> self(this);
    perform([self, app = app_, item = *item]() -> QCoro::Task<void> {
        if (!app) co_return;
        const bool started = co_await SchedulesController(*app).runNow(item, false);
        // Not starting is no failure: the check ran and found nothing, so a notice appears instead
        // of an error.
        if (!started && self) self->setNotice(mgkit::ScheduleText::checkFoundNothing);
    });
}

void SchedulesSectionModel::runWithoutCheck(const QString& key) {
    auto item = cards_->item(key);
    if (!item || !app_) return;
    perform([app = app_, item = *item]() -> QCoro::Task<void> {
        // The result is ignored, since with the check skipped there is no "found nothing" to
        // report.
        if (app) co_await SchedulesController(*app).runNow(item, true);
    });
}

void SchedulesSectionModel::setEnabled(const QString& key, bool enabled) {
    auto item = cards_->item(key);
    if (!item) return;
    QPointer<mgkit::HostModel> host(item->host);
    perform([host, id = item->schedule.id, enabled]() -> QCoro::Task<void> {
        if (host) co_await host->setScheduleEnabled(id, enabled);
    });
    // The switch shows the host's answer: put the row back until it comes.
    refresh();
}

void SchedulesSectionModel::markRunsRead(const QString& key) {
    auto item = cards_->item(key);
    if (!item) return;
    QPointer<mgkit::HostModel> host(item->host);
    perform([host, id = item->schedule.id]() -> QCoro::Task<void> {
        if (host) co_await host->markRunsRead(id);
    });
}

void SchedulesSectionModel::setRunUnread(const QString& key, const QString& sessionId, bool unread) {
    auto item = cards_->item(key);
    if (!item || !app_) return;
    auto s = item->host->sessions().find(sessionId.toStdString());
    if (s == item->host->sessions().end()) return;
    // Run and schedule are captured as copies, because the host's session map can change while the
    // request is under way.
    perform([app = app_, item = *item, run = s->second, unread]() -> QCoro::Task<void> {
        if (app) co_await SchedulesController(*app).setUnread(unread, run, item);
    });
}

void SchedulesSectionModel::toggleEarlierRuns(const QString& key) {
    auto item = cards_->item(key);
    // No refresh() is needed here: the folds emit changed(), which is connected to it.
    if (item && app_) ScheduleFolds::of(*app_).toggle(ScheduleSelection{item->host->id(), item->schedule.id});
}

void SchedulesSectionModel::toggleArchived() {
    if (!app_) return;
    auto& folds = ScheduleFolds::of(*app_);
    folds.setShowsArchived(!folds.showsArchived());
}

void SchedulesSectionModel::askArchive(const QString& key) {
    // Nothing is sent yet; confirm() does that once the user agrees.
    if (auto item = cards_->item(key)) setConfirmation(QStringLiteral("archive"), item, std::nullopt);
}

void SchedulesSectionModel::askDelete(const QString& key) {
    if (auto item = cards_->item(key)) setConfirmation(QStringLiteral("delete"), item, std::nullopt);
}

void SchedulesSectionModel::askOpenInWorkspace() {
    // The run is fixed when the question is asked, so a selection that changes under the open
    // dialog does not redirect the move.
    if (app_ && hasRun()) setConfirmation(QStringLiteral("promote"), std::nullopt, app_->selectedRun());
}

void SchedulesSectionModel::markAllRead() {
    if (!app_) return;
    QPointer<AppModel> app(app_);
    perform([app]() -> QCoro::Task<void> {
        if (app) co_await app->hosts()->directory().markAllRunsRead();
    });
}

// ---- dialogs ----

void SchedulesSectionModel::setConfirmation(QString kind, std::optional<mgkit::ScheduleItem> item,
                                       std::optional<RunSelection> run) {
    confirmation_ = std::move(kind);
    // Only the schedule's ids and name are kept. The name lets the title stay readable if the
    // schedule disappears, and the ids let confirmedSchedule() fetch the current record.
    confirmSchedule_ = item ? std::optional(item->selection()) : std::nullopt;
    confirmName_ = item ? QString::fromStdString(item->schedule.settings.name) : QString();
    confirmRun_ = std::move(run);
    emit confirmationChanged();
}

// Looks the schedule up on its host instead of in cards_, so folding the archived group while the
// dialog is open does not lose it.
std::optional<mgkit::ScheduleItem> SchedulesSectionModel::confirmedSchedule() const {
    if (!app_ || !confirmSchedule_) return std::nullopt;
    auto* host = app_->hosts()->host(confirmSchedule_->hostId);
    if (!host) return std::nullopt;
    auto s = host->schedules().find(confirmSchedule_->scheduleId);
    if (s == host->schedules().end()) return std::nullopt;
    return mgkit::ScheduleItem{host, s->second};
}

QString SchedulesSectionModel::confirmationTitle() const {
    const auto& name = confirmName_;
    // A schedule named Backup reads "Archive Backup?".
    if (confirmation_ == QLatin1String("archive")) return QStringLiteral("Archive ") + name + QStringLiteral("?");
    if (confirmation_ == QLatin1String("delete")) return QStringLiteral("Delete ") + name + QStringLiteral("?");
    if (confirmation_ == QLatin1String("promote")) return mgkit::ScheduleText::openInWorkspaceTitle;
    return {};
}

QString SchedulesSectionModel::confirmationMessage() const {
    if (confirmation_ == QLatin1String("archive")) return mgkit::ScheduleText::archiveMessage;
    if (confirmation_ == QLatin1String("delete")) return mgkit::ScheduleText::deleteMessage;
    if (confirmation_ == QLatin1String("promote") && app_ && confirmRun_) {
        const auto workspace = SchedulesController(*app_).workspaceTitle(*confirmRun_);
        // A run gone while the dialog is open still reads as a sentence.
        return mgkit::ScheduleText::openInWorkspaceMessage(workspace.isEmpty() ? QStringLiteral("its workspace")
                                                                               : workspace);
    }
    return {};
}

QString SchedulesSectionModel::confirmationAction() const {
    if (confirmation_ == QLatin1String("archive")) return mgkit::ScheduleText::archiveTitle;
    if (confirmation_ == QLatin1String("delete")) return mgkit::ScheduleText::deletePermanently;
    if (confirmation_ == QLatin1String("promote")) return mgkit::ScheduleText::openInWorkspace;
    return {};
}

void SchedulesSectionModel::confirm() {
    // Everything is copied out first, because cancelConfirmation() clears these fields. The dialog
    // thus closes before the action starts, and an error raised below appears after it.
    const auto kind = confirmation_;
    const bool asksSchedule = confirmSchedule_.has_value();
    const auto item = confirmedSchedule();
    const auto run = confirmRun_;
    cancelConfirmation();
    if (!app_) return;
    // asksSchedule tells a schedule that has vanished, which is reported, from a promote question,
    // which never had one.
    if (asksSchedule && !item) {
        setActionError(mgkit::ScheduleText::scheduleGone);
        return;
    }
    if (kind == QLatin1String("archive") && item) {
        QPointer<mgkit::HostModel> host(item->host);
        perform([host, id = item->schedule.id]() -> QCoro::Task<void> {
            if (host) co_await host->archiveSchedule(id);
        });
    } else if (kind == QLatin1String("delete") && item) {
        perform([app = app_, item = *item]() -> QCoro::Task<void> {
            if (app) co_await SchedulesController(*app).remove(item);
        });
    } else if (kind == QLatin1String("promote") && run) {
        perform([app = app_, run = *run]() -> QCoro::Task<void> {
            if (app) co_await SchedulesController(*app).openInWorkspace(run);
        });
    }
}

// An empty kind means no question is open; title, message and action are then empty too.
void SchedulesSectionModel::cancelConfirmation() { setConfirmation({}, std::nullopt, std::nullopt); }

// Notice and error are separate texts that share one change signal, so a listener has to read
// both.
void SchedulesSectionModel::setNotice(const QString& n) {
    notice_ = n;
    emit alertChanged();
}
void SchedulesSectionModel::setActionError(const QString& e) {
    actionError_ = e;
    emit alertChanged();
}
void SchedulesSectionModel::clearNotice() { setNotice({}); }
void SchedulesSectionModel::clearActionError() { setActionError({}); }

} // namespace mgdesktop
