/*
 * Keeps the sidebar's rows, section buttons and search in step with the app model, and turns
 * clicks, folds, selection steps, lane drags and search hits into calls on that model or the host
 * directory. setAppModel does the wiring, and watchHosts redoes the part that depends on the set
 * of hosts. Signals that touch the section buttons are gathered into one queued update, which
 * tells the views only about buttons that changed. Row numbers are valid only until the rows are
 * rebuilt, so methods that take one check it first. run wraps asynchronous work and turns an
 * exception into the app model's commandError.
 */
#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"

#include <algorithm>
#include <array>

#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Hosts/HostList.hpp"
#include "MGDesktop/Settings/MacSetting.hpp"
#include "MGDesktop/Settings/SettingsHostChoice.hpp"
#include "MGDesktop/Sidebar/SidebarSectionLayout.hpp"
#include "MGUI/Controls/AppShortcut.hpp"
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Directory/InboxList.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"
#include "MGKit/Search/SearchCategories.hpp"
#include "MGKit/Transcript/TranscriptReveal.hpp"
#include "MGKit/Sidebar/SidebarMetrics.hpp"

namespace mgdesktop {

namespace {

using mgkit::qs;

std::vector<mgkit::SearchableSetting> settingsIndex() {
    std::vector<mgkit::SearchableSetting> out;
    for (const auto& s : MacSetting::searchable())
        out.push_back({s.id, s.title, s.location, std::vector<QString>(s.keywords.begin(), s.keywords.end()), s.symbol});
    return out;
}

} // namespace

DesktopSidebarModel::DesktopSidebarModel(QObject* parent)
    : QObject(parent), lines_(new mgkit::SidebarLinesModel(this)), sections_(new SidebarSectionsModel(this)) {}

DesktopSidebarModel::~DesktopSidebarModel() = default;

mgkit::HostDirectory* DesktopSidebarModel::directory() const { return app_ ? &app_->hosts()->directory() : nullptr; }

// Accepts null, which detaches the sidebar: the search goes, and the calls at the end empty the
// section buttons and the selection.
void DesktopSidebarModel::setAppModel(AppModel* app) {
    if (app == app_) return;
    // The old connections go before anything is replaced, so signals of the previous model can't
    // reach a sidebar that already belongs to the next one.
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    app_ = app;
    delete search_;
    search_ = nullptr;
    lines_->setDirectory(directory());
    if (auto* d = directory()) {
        search_ = new mgkit::SearchModel({std::make_shared<mgkit::WorkspaceSearchCategory>(d),
                                          std::make_shared<mgkit::ChatSearchCategory>(d),
                                          std::make_shared<mgkit::SettingsSearchCategory>(settingsIndex())},
                                         this);
        // The instant sections read the sidebar again when it changed.
        connections_.push_back(connect(lines_, &mgkit::SidebarLinesModel::rowsRebuilt, search_, &mgkit::SearchModel::refresh));
        connections_.push_back(connect(app_, &AppModel::selectionChanged, this, &DesktopSidebarModel::syncSelection));
        // Preferences the hosts did not take (the lane order, the archive time) are said, not dropped.
        connections_.push_back(connect(&app_->hosts()->directory(), &mgkit::HostDirectory::preferencesSaveFailed, app_,
                                       &AppModel::setCommandError));
        // What the section buttons count and mark lives outside the workspace rows: every change
        // of a host's chats, schedules, inbox or friends reads them again, and only the buttons
        // that changed are told.
        connections_.push_back(connect(app_, &AppModel::sectionChanged, this, &DesktopSidebarModel::scheduleSections));
        connections_.push_back(connect(app_, &AppModel::routeChanged, this, &DesktopSidebarModel::scheduleSections));
        connections_.push_back(connect(app_, &AppModel::routeChanged, this, &DesktopSidebarModel::canAddWorkspaceChanged));
        connections_.push_back(connect(lines_, &mgkit::SidebarLinesModel::rowsRebuilt, this, [this] {
            emit canAddWorkspaceChanged();
            emit hostsStatusChanged();
        }));
        // A host that is added later would otherwise go unheard, as the per-host connections are
        // made host by host.
        connections_.push_back(connect(d, &mgkit::HostDirectory::hostsChanged, this, &DesktopSidebarModel::watchHosts));
    }
    // Called without a model too: it drops the connections to the old hosts and brings the section
    // buttons up to date at once.
    watchHosts();
    syncSelection();
    emit appModelChanged();
}

// Drops the connections to each host and makes them again for the hosts there are now, so no host
// is connected twice.
void DesktopSidebarModel::watchHosts() {
    for (auto& c : hostConnections_) disconnect(c);
    hostConnections_.clear();
    if (auto* d = directory())
        for (auto* h : d->hosts()) {
            // A state change is connected twice on purpose: here for the list of unhealthy hosts,
            // and in the loop below for the section buttons.
            hostConnections_.push_back(connect(h, &mgkit::HostModel::stateChanged, this, &DesktopSidebarModel::hostsStatusChanged));
            for (auto signal : {&mgkit::HostModel::sessionsChanged, &mgkit::HostModel::schedulesChanged,
                                &mgkit::HostModel::inboxChanged, &mgkit::HostModel::friendsChanged, &mgkit::HostModel::stateChanged})
                hostConnections_.push_back(connect(h, signal, this, &DesktopSidebarModel::scheduleSections));
        }
    emit hostsStatusChanged();
    // The update below covers whatever was waiting, so a call already queued by scheduleSections
    // finds the flag down and returns without doing the work again.
    sectionsScheduled_ = false;
    sections_->update(app_);
}

// Gathers a burst of signals into one update: the first raises the flag and queues the call, and
// the others return at once. Five changes handled before the event loop comes round cost one
// reading of the sections.
void DesktopSidebarModel::scheduleSections() {
    if (sectionsScheduled_) return;
    sectionsScheduled_ = true;
    // Queued, so it runs after the code that sent the signal has finished. With the sidebar as
    // context, the call is dropped if the sidebar is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        if (!sectionsScheduled_) return;
        sectionsScheduled_ = false;
        sections_->update(app_);
    }, Qt::QueuedConnection);
}

void DesktopSidebarModel::syncSelection() {
    const auto& s = app_ ? app_->selection() : std::nullopt;
    // The id has the form host/workspace: host "h1" with workspace "w2" gives "h1/w2". It has to
    // equal the itemId of the rows, which moveSelection compares it with. No selection gives an
    // empty id.
    lines_->setSelectedItemId(s ? qs(s->hostId + "/" + s->workspaceId) : QString());
}

QVariant SidebarSectionsModel::data(const QModelIndex& index, int role) const {
    // This model answers a single role; other roles and rows out of range give an invalid
    // QVariant.
    if (role != SectionRole || !index.isValid() || index.row() >= rowCount()) return {};
    return rows_[static_cast<std::size_t>(index.row())];
}

QVariant SidebarSectionMeasuresModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::UserRole + 1 || !index.isValid() || index.row() >= rowCount()) return {};
    return rows_[static_cast<std::size_t>(index.row())];
}

// Reduces a button's state to what its width depends on, so that states of equal width compare
// equal and the measuring row is left alone.
SidebarSectionsModel::Shown SidebarSectionsModel::widthOf(const Shown& shown) {
    using mgkit::SectionBadge;
    const auto digits = shown.badge.kind() == SectionBadge::Case::count ? QString::number(shown.badge.count()).size() : 0;
    // Replaces the count with the smallest number of as many digits: 7 becomes 1, 42 becomes 10.
    // For 123 there are three digits, so count starts at 1 and the loop multiplies twice, giving
    // 100.
    int count = digits > 0 ? 1 : 0;
    for (qsizetype i = 1; i < digits; ++i) count *= 10;
    // An attention badge stays as it is. One or more states become a single idle icon, and the
    // selection is left out, so neither a change of state nor a click counts as a change of width.
    return {shown.badge.kind() == SectionBadge::Case::attention ? SectionBadge::attention() : SectionBadge::counting(count),
            shown.states.isEmpty() ? mgkit::StateStack() : mgkit::StateStack{mgkit::StateIcon::idle}, false};
}

namespace {

// What a section button shows that never changes: its id, symbol, and its shortcut's title,
// keys and help. The keys are spelt once: a chat's change reads the buttons again.
struct SectionTexts {
    const char* id;
    QString symbol, title, keys, help;
};

// Built on the first call and kept. The order of the entries is a contract: update pairs them by
// index with the states it reads.
const std::array<SectionTexts, 4>& sectionTexts() {
    static const auto texts = [] {
        // Each section's title and keys are those of its shortcut, named like the section; its
        // symbol is the one its screen shows.
        std::array<SectionTexts, 4> out{{{"chats", mgkit::FreeChatText::symbol, {}, {}, {}},
                                         {"schedules", mgkit::ScheduleText::symbol, {}, {}, {}},
                                         {"inbox", mgkit::InboxText::symbol, {}, {}, {}},
                                         {"friends", QStringLiteral("person.2"), {}, {}, {}}}};
        // A section whose id names no shortcut keeps an empty title, keys and help.
        for (auto& t : out)
            if (const auto shortcut = mgui::AppShortcut::named(QString::fromLatin1(t.id))) {
                t.title = shortcut->title;
                t.keys = shortcut->symbols();
                t.help = shortcut->help();
            }
        return out;
    }();
    return texts;
}

} // namespace

void SidebarSectionsModel::update(const AppModel* app) {
    std::vector<Shown> next;
    if (app) {
        const auto& d = app->hosts()->directory();
        // Must keep the order of sectionTexts: chats, schedules, inbox, friends. A swap here would
        // put one section's badge on another's button.
        next = {{d.chatsBadge(), d.chatsStates(), app->showsChats()},
                {d.schedulesBadge(), d.schedulesStates(), app->showsSchedules()},
                {d.inboxBadge(), {}, app->showsInbox()},
                {d.friendsSectionBadge(), {}, app->showsFriends()}};
    }
    auto row = [](const SectionTexts& t, const Shown& s) {
        return QVariantMap{{"id", t.id},
                           {"title", t.title},
                           {"symbol", t.symbol},
                           {"shortcut", QString::fromLatin1(t.id)},
                           {"keys", t.keys},
                           {"help", t.help},
                           {"badge", s.badge.text().value_or(QString())},
                           {"attention", s.badge.kind() == mgkit::SectionBadge::Case::attention},
                           {"badgeSummary", s.badge.summary()},
                           {"states", mgkit::stateIconNames(s.states)},
                           {"statesLabel", QString::fromStdString(s.states.label())},
                           {"selected", s.selected}};
    };
    // The size is either none or four, so this branch runs when a model arrives or goes. Both
    // models are reset together, to keep their rows matched by index.
    if (next.size() != shown_.size()) {
        beginResetModel();
        measures_->beginResetModel();
        shown_ = std::move(next);
        rows_.clear();
        measures_->rows_.clear();
        for (std::size_t i = 0; i < shown_.size(); ++i) {
            rows_.push_back(row(sectionTexts()[i], shown_[i]));
            measures_->rows_.push_back(row(sectionTexts()[i], widthOf(shown_[i])));
        }
        measures_->endResetModel();
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (next[i] == shown_[i]) continue;
        // Compared before shown_[i] is replaced, as the old width comes from it. A count going
        // from 7 to 8 has width value 1 both times and leaves the measures alone; from 9 to 10 it
        // goes from 1 to 10 and the measuring row is told.
        if (const auto width = widthOf(next[i]); width != widthOf(shown_[i])) {
            measures_->rows_[i] = row(sectionTexts()[i], width);
            emit measures_->dataChanged(measures_->index(static_cast<int>(i)), measures_->index(static_cast<int>(i)));
        }
        shown_[i] = std::move(next[i]);
        // Built from shown_[i], since next[i] has just been moved from.
        rows_[i] = row(sectionTexts()[i], shown_[i]);
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)), {SectionRole});
    }
}

// This and the two calls below rely on a shortcut named "search" being defined.
QString DesktopSidebarModel::searchPrompt() { return mgui::AppShortcut::named(QStringLiteral("search"))->title; }

QString DesktopSidebarModel::searchShortcut() { return mgui::AppShortcut::named(QStringLiteral("search"))->symbols(); }

QString DesktopSidebarModel::searchHelp() { return mgui::AppShortcut::named(QStringLiteral("search"))->help(); }

// Listed in the order of SidebarSectionLayouts::all(), because fittingSectionLayout answers with
// an index into this list.
QVariantList DesktopSidebarModel::sectionLayouts() {
    QVariantList out;
    for (auto l : SidebarSectionLayouts::all())
        out << QVariantMap{{"name", SidebarSectionLayouts::name(l)},
                           {"title", SidebarSectionLayouts::showsTitle(l)},
                           {"shortcut", SidebarSectionLayouts::showsShortcut(l)}};
    return out;
}

int DesktopSidebarModel::fittingSectionLayout(const QVariantList& widths, double available) {
    std::vector<double> w;
    for (const auto& v : widths) w.push_back(v.toDouble());
    const auto fitting = SidebarSectionLayouts::firstFitting(w, available);
    const auto& all = SidebarSectionLayouts::all();
    // Turns the layout into its position in all(): the first gives 0, the third gives 2.
    return static_cast<int>(std::find(all.begin(), all.end(), fitting) - all.begin());
}

// Takes the ids that the section rows carry. An unknown id does nothing.
void DesktopSidebarModel::showSection(const QString& id) {
    if (!app_) return;
    if (id == "chats") app_->showChats();
    else if (id == "schedules") app_->showSchedules();
    else if (id == "inbox") app_->showInbox();
    else if (id == "friends") app_->showFriends();
}

void DesktopSidebarModel::openHostUpdate(const QString& hostId) {
    if (!app_ || !hostOf(hostId)) return;
    // The host is chosen before the setting opens, so the settings already stand on it when they
    // appear.
    SettingsHostChoice::of(*app_).choose(hostId.toStdString());
    app_->openSetting(QStringLiteral("hostUpdates"));
}

bool DesktopSidebarModel::openPullRequest(int row) const {
    if (row < 0 || row >= lines_->count()) return false;
    // The row keeps the address only when it is a web address; checked again where it is opened.
    const auto url = lines_->rows()[static_cast<std::size_t>(row)].pullRequestUrl;
    // An empty address, or one that isn't a web address, opens nothing and gives false. Otherwise
    // the answer is whether the desktop accepted the address.
    if (url.isEmpty() || !mgkit::isWebAddress(url.toStdString())) return false;
    return QDesktopServices::openUrl(QUrl(url));
}

// The list is made on each call and doesn't update itself; hostsStatusChanged tells when to read
// it again.
QVariantList DesktopSidebarModel::unhealthyHosts() const {
    QVariantList out;
    if (auto* d = directory())
        for (auto* h : d->unhealthyHosts())
            out << QVariantMap{{"id", qs(h->id())},
                               {"name", h->hostNameText()},
                               {"status", connectionStatusText(h->state())},
                               {"notice", h->connectionNotice()},
                               {"failed", h->state().kind == mgkit::ConnectionState::Case::disconnected},
                               // The disconnection's reason while it failed, else the notice.
                               {"help", h->state().kind == mgkit::ConnectionState::Case::disconnected ? connectionStatusText(h->state()) : h->connectionNotice()}};
    return out;
}

// A single git project on any host is enough. The answer isn't stored: canAddWorkspaceChanged is
// sent when the rows are rebuilt or the route changes, and the hosts are then read again.
bool DesktopSidebarModel::canAddWorkspace() const {
    auto* d = directory();
    if (!d) return false;
    for (auto* h : d->hosts())
        for (const auto& [id, p] : h->projects())
            if (p.isGit) return true;
    return false;
}

// Gives a copy, so the caller may go on using the group after an action has rebuilt the lines. A
// row out of range, or one that holds no group, gives nullopt; itemAt does the same for
// workspaces.
std::optional<mgkit::SidebarGroup> DesktopSidebarModel::groupAt(int row) const {
    if (row < 0 || row >= static_cast<int>(lines_->lines().size())) return std::nullopt;
    if (const auto* g = lines_->lines()[static_cast<std::size_t>(row)].group()) return *g;
    return std::nullopt;
}

std::optional<mgkit::SidebarItem> DesktopSidebarModel::itemAt(int row) const {
    if (row < 0 || row >= static_cast<int>(lines_->lines().size())) return std::nullopt;
    if (const auto* i = lines_->lines()[static_cast<std::size_t>(row)].item()) return *i;
    return std::nullopt;
}

void DesktopSidebarModel::activate(int row) {
    if (!app_ || row < 0 || row >= lines_->count()) return;
    const auto& r = lines_->rows()[static_cast<std::size_t>(row)];
    const WorkspaceSelection selection{r.hostId, r.workspaceId};
    using K = mgkit::SidebarRow::Kind;
    // The kind of the row decides: a workspace is selected, a chat, sub-agent or panel opens in
    // its workspace, and a heading only folds or unfolds.
    switch (r.kind) {
    case K::item: app_->setSelection(selection); break;
    case K::chat: app_->open(selection, WorkspaceTab::session(r.sessionId)); break;
    case K::subagent: {
        // The parent chat opens at the sub-agent's tool row, wherever the chat lives.
        app_->reveal()->request(r.sessionId, r.subagentId);
        app_->openInWorkspace(r.hostId, r.sessionId, r.workspaceId);
        break;
    }
    case K::panel: app_->open(selection, WorkspaceTab{WorkspaceTab::Kind::agentPanel, r.panelId}); break;
    case K::group:
    case K::section:
        if (auto* d = directory()) d->toggleCollapsed(r.groupId);
        break;
    }
}

// Folds without selecting. On a workspace row it opens or closes the tree beneath it, where
// activate would select the workspace.
void DesktopSidebarModel::toggleFold(int row) {
    auto* d = directory();
    if (!d || row < 0 || row >= lines_->count()) return;
    if (auto item = itemAt(row)) {
        d->toggleTree(*item);
    } else if (auto g = groupAt(row)) {
        d->toggleCollapsed(*g);
    }
}

// Steps through workspace rows only, passing over headings, chats and panels. True means there was
// a workspace to select, even when the selection stays where it is at either end.
bool DesktopSidebarModel::moveSelection(int step) {
    if (!app_) return false;
    std::vector<int> items;
    for (int i = 0; i < lines_->count(); ++i)
        if (lines_->rows()[static_cast<std::size_t>(i)].kind == mgkit::SidebarRow::Kind::item) items.push_back(i);
    if (items.empty()) return false;
    const auto current = lines_->selectedItemId().toStdString();
    auto it = std::find_if(items.begin(), items.end(),
                           [&](int i) { return lines_->rows()[static_cast<std::size_t>(i)].itemId == current; });
    // With nothing selected among the rows, a positive step starts at the first workspace and any
    // other at the last. Otherwise the place is held within the list: of three workspaces, a step
    // of 1 from index 2 gives 3 and is cut back to 2.
    long long at;
    if (it == items.end() || current.empty())
        at = step <= 0 ? static_cast<long long>(items.size()) - 1 : 0;
    else
        at = std::clamp<long long>((it - items.begin()) + step, 0, static_cast<long long>(items.size()) - 1);
    // "at" counts workspaces, and items translates it into a row number: with workspaces on rows
    // 1, 4 and 6, an "at" of 1 means row 4.
    const auto& r = lines_->rows()[static_cast<std::size_t>(items[static_cast<std::size_t>(at)])];
    // The row isn't marked here. The app model's selectionChanged leads to syncSelection, which
    // sets the id that the next step starts from.
    app_->setSelection(WorkspaceSelection{r.hostId, r.workspaceId});
    return true;
}

// The prefix and the work are taken by value, so they live in the coroutine's frame. The lambda's
// captures have to last until the work ends, and with a reference they would be gone at the first
// wait.
QCoro::Task<void> DesktopSidebarModel::run(QString failurePrefix, std::function<QCoro::Task<void>()> work) {
    // Remembers the model the work began with: a failure is reported there even if the sidebar has
    // been given another one meanwhile, and nowhere if that model is gone.
    QPointer<AppModel> app = app_;
    try {
        // Awaited inside the try, so an error thrown after a wait is caught like one thrown at the
        // start.
        co_await work();
    } catch (const std::exception& e) {
        if (app) app->setCommandError(failurePrefix + QString::fromUtf8(e.what()));
    }
}

// ---- search ----

void DesktopSidebarModel::selectResult(const QString& resultId, bool byClick) {
    if (!search_) return;
    // A result is highlighted either way, but only a click opens it; openHighlighted opens it
    // later.
    search_->setHighlightedId(resultId);
    if (byClick) openResult(resultId);
}

void DesktopSidebarModel::openHighlighted() {
    if (!search_) return;
    if (auto r = search_->highlightedResult()) openResult(qs(r->id));
}

// The pointer leads into the host's own sessions, so use it at once and don't keep it across a
// change of that host. An unknown host or session gives null.
const mgkit::AgentSession* DesktopSidebarModel::sessionOf(const std::string& hostId, const std::string& sessionId) const {
    auto* host = app_ ? app_->hosts()->host(hostId) : nullptr;
    if (!host) return nullptr;
    auto s = host->sessions().find(sessionId);
    return s == host->sessions().end() ? nullptr : &s->second;
}

void DesktopSidebarModel::openResult(const QString& resultId) {
    if (!search_ || !app_) return;
    // Held as a copy, so the target outlives any change to the results while the app model
    // navigates.
    std::optional<mgkit::SearchResult> found;
    for (auto& r : search_->visibleResults())
        if (qs(r.id) == resultId) found = r;
    if (!found) return;
    const auto& t = found->target.value;
    if (const auto* w = std::get_if<mgkit::SearchTarget::Workspace>(&t)) {
        app_->setSelection(WorkspaceSelection{w->selection.hostId, w->selection.workspaceId});
    } else if (const auto* c = std::get_if<mgkit::SearchTarget::Chat>(&t)) {
        // Where the chat lives (a schedule's run opens in Schedules), revealed at the hit.
        if (const auto* chat = sessionOf(c->selection.hostId, c->sessionId))
            app_->openChat(*chat, c->selection.hostId, c->seq);
        else
            app_->open(WorkspaceSelection{c->selection.hostId, c->selection.workspaceId}, WorkspaceTab::session(c->sessionId));
    } else if (const auto* f = std::get_if<mgkit::SearchTarget::FreeChat>(&t)) {
        // With the session at hand, the chat opens at the hit. If the host doesn't hold it, the
        // Chats section is shown and the chat is selected by its ids alone, without the place of
        // the hit.
        if (const auto* chat = sessionOf(f->selection.hostId, f->selection.sessionId)) {
            app_->openChat(*chat, f->selection.hostId, f->seq);
        } else {
            app_->showChats();
            app_->setSelectedFreeChat(FreeChatSelection{f->selection.hostId, f->selection.sessionId});
        }
    } else if (const auto* s = std::get_if<mgkit::SearchTarget::Setting>(&t)) {
        app_->openSetting(s->id);
    }
    // The search ends once a result was found and handled. An id that is no longer among the
    // results returned earlier and leaves the search as it was.
    search_->clear();
}

// ---- lane drag ----

bool DesktopSidebarModel::canDragLane(int row) const {
    if (row < 0 || row >= static_cast<int>(lines_->lines().size())) return false;
    const auto& l = lines_->lines()[static_cast<std::size_t>(row)];
    // Only the heading of a top-level lane can be lifted, and only one at a time. A lane that was
    // dropped and is still settling doesn't block the next drag.
    return l.group() && l.group()->lane() && l.depth == 0 && (!lines_->reorder() || lines_->reorder()->isDropped());
}

void DesktopSidebarModel::dragLane(int row, double translation) {
    // A copy: the drag is changed here and takes effect only when it is given back through
    // setReorder.
    auto reorder = lines_->reorder();
    // The first call of a drag lifts the lane and checks the row. Later calls find the drag under
    // way and ignore the row, so it goes on even if the rows shift under the pointer.
    if (!reorder || reorder->isDropped()) {
        if (row < 0 || row >= static_cast<int>(lines_->lines().size())) return;
        const auto& l = lines_->lines()[static_cast<std::size_t>(row)];
        if (!l.group() || !l.group()->lane() || l.depth != 0) return;
        // The positions of the lanes are taken once, at the lift, and the rest of the drag works
        // from them.
        reorder.emplace(*l.group()->lane(), lines_->laneBlocks(), mgkit::SidebarMetrics::blockGap);
    }
    reorder->drag(translation);
    lines_->setReorder(reorder);
}

void DesktopSidebarModel::dropLane() {
    auto reorder = lines_->reorder();
    if (!reorder) return;
    // The target is read before drop() changes the drag's state. Without a target the lane keeps
    // its place and the directory isn't called.
    if (auto target = reorder->target(); target && directory()) directory()->moveLane(reorder->lane(), *target);
    // The block settles into its slot, still drawn above the others, and lets go half a second
    // later unless a new drag has lifted a lane meanwhile.
    reorder->drop();
    lines_->setReorder(reorder);
    // Guarded because the after function gets only the delay and the callback, so it can't cancel
    // the call when the sidebar is destroyed.
    QPointer<DesktopSidebarModel> self = this;
    auto settle = [self, dropped = *reorder] {
        // Compares with the drag as it was dropped. If another lane has been lifted since, the two
        // differ, and this late call must not end the new drag.
        if (!self || self->lines_->reorder() != dropped) return;
        self->lines_->setReorder(std::nullopt);
        self->lines_->refresh();
    };
    // If an after function is set, it does the waiting in place of the timer.
    if (after) after(laneSettle, settle);
    else QTimer::singleShot(laneSettle, this, settle);
}

} // namespace mgdesktop
