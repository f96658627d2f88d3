/*
 * Keeps the list of chats and terminals outside workspaces current and answers for the one on
 * show. Host signals, route changes and a minute tick lead to FreeChatsSection::update(), which
 * has FreeChatList::show() renew the rows, refills the archived list, emits changed and marks the
 * shown chat read. The list first tries to patch changed rows in place and falls back on a full
 * pass. The detail getters look the app's selection up in the directory at each call. Row actions
 * turn a row back into an item and hand it to a FreeChatsController, or put up the move sheet.
 */
#include "MGDesktop/Chats/FreeChatsSection.hpp"

#include <algorithm>

#include <QDateTime>
#include <QDesktopServices>
#include <QTimeZone>

#include "MGDesktop/Chats/FreeChatsController.hpp"
#include "MGDesktop/Chats/FreeChatsModel.hpp"
#include "MGDesktop/Panels/PanelLinks.hpp"
#include "MGDesktop/Sidebar/SidebarMenus.hpp"
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Panels/PanelMenu.hpp"
#include "MGKit/Records/AgentTerminalText.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/Terminals.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"
#include "MGKit/Terminal/TerminalPanelModel.hpp"
#include "MGKit/Workspace/ArchivedChats.hpp"

namespace mgdesktop {
namespace {

// A chat row's icon is its state icon stack ("stateIcons", "statesLabel"); a terminal row's its
// tab icon ("terminalIcon" kind, "symbol", "statesLabel").
const QStringList listRoles{"kind",   "title",      "detail",      "unread",  "selected",  "movable",
                            "symbol", "stateIcons", "statesLabel", "terminalIcon", "hostId", "sessionId", "terminalId"};

// With first "Today" and host "mini" this gives "Today · mini"; a host without a name adds no
// separator.
QString joined(QString first, const QString& hostName, bool showsHost) {
    if (showsHost && !hostName.isEmpty()) first += QStringLiteral(" \u00b7 ") + hostName;
    return first;
}


QString terminalLine(const mgkit::FreeTerminalItem& t, bool showsHost) {
    return joined(QString::fromStdString(mgkit::label(mgkit::activity(t.terminal))),
                  t.host->hostNameText(), showsHost);
}

QVariantList chatRowValues(const mgkit::HostModel& h, const mgkit::AgentSession& c, bool selected, const QDateTime& now,
                           const QTimeZone& zone, bool showsHost) {
    const auto stack = mgkit::stateStack(c);
    return {QStringLiteral("chat"), QString::fromStdString(c.title),
            joined(mgkit::runStartText(c, now, zone), h.hostNameText(), showsHost), c.unread, selected,
            mgkit::isMovable(c), QString(), mgkit::stateIconNames(stack),
            QString::fromStdString(stack.label()), 0, QString::fromStdString(h.id()),
            QString::fromStdString(c.id), 0};
}

} // namespace

FreeChatList::FreeChatList(QObject* parent) : RecordListModel(listRoles, parent) {}

// Builds a row whose values are computed by a function instead of being stored. The function holds
// the chat's id and a QPointer to the host, not the session's address, because it can run after
// the chat or the host is gone. The selection, time, zone and host display are those of the moment
// of making, so a change in one of them needs a new row. Each made row gets a new stamp.
FreeChatList::Row FreeChatList::made(mgkit::HostModel& h, const mgkit::AgentSession& c, bool selected,
                                    const QDateTime& zonedNow) {
    // Made when the view first reads it: of thousands of chats it shows a screenful.
    const auto id = QString::fromStdString(h.id() + "/" + c.id);
    return {id, {}, ++stamps_,
            std::make_shared<const std::function<QVariantList()>>(
                [host = QPointer<mgkit::HostModel>(&h), hostId = QString::fromStdString(h.id()), chatId = c.id, selected,
                 zonedNow, zone = common_.zone, showsHost = common_.showsHost]() -> QVariantList {
                    if (host)
                        if (auto found = host->sessions().find(chatId); found != host->sessions().end())
                            return chatRowValues(*host, found->second, selected, zonedNow, zone, showsHost);
                    // Gone before the list heard of it: the next list drops the row.
                    return {QStringLiteral("chat"), QString(), QString(), false, selected, false, QString(),
                            QStringList(), QString(), 0, hostId, QString::fromStdString(chatId), 0};
                })};
}

// The short way for the common case: redraws just the chats whose records changed since the last
// show, without visiting the others. It returns true only when the list is then up to date; false
// sends show() on to the full pass. Order, leading rows, selection and hosts must all be as they
// were last time.
bool FreeChatList::showChanges(const mgkit::HostDirectory& dir, const std::vector<Row>& leading,
                               const std::optional<FreeChatSelection>& selection, const QDateTime& zonedNow) {
    const auto sameRow = [](const Row& a, const Row& b) { return a.id == b.id && a.values == b.values; };
    // The size check also keeps dir.hosts()[i] below in range. An unchanged selection means that
    // the selected flags stored in made_ still hold.
    if (selection != selectionShown_ || dir.hosts().size() != seen_.size() ||
        !std::equal(leading.begin(), leading.end(), leading_.begin(), leading_.end(), sameRow))
        return false;
    std::vector<std::pair<int, Row>> remade;
    for (std::size_t i = 0; i < seen_.size(); ++i) {
        auto* h = dir.hosts()[i];
        if (h != seen_[i].first) return false;
        // No answer means the index cannot tell what changed since that mark, so only a full pass
        // will do.
        const auto changes = h->freeChatIndex().changesSince(seen_[i].second);
        if (!changes) return false;
        // A chat changed in place left the index and came back. One that only came, or is still
        // out, changes the order; so may one whose time changed.
        std::vector<std::pair<const mgkit::AgentSession*, bool>> back;
        // Reduces the changes to one entry a chat, the last one winning. Out then in leaves (chat,
        // true) and the row can be redrawn; out alone leaves (chat, false) and ends in a full
        // pass; a chat whose first change is coming in is new to the list and returns at once.
        // Until a chat is known to be back, its pointer is only compared, not followed.
        for (const auto& c : *changes) {
            auto at = std::find_if(back.begin(), back.end(), [&](const auto& b) { return b.first == c.session; });
            if (at == back.end()) {
                if (c.came) return false;
                back.emplace_back(c.session, false);
            } else {
                at->second = c.came;
            }
        }
        for (const auto& [session, came] : back) {
            if (!came) return false;
            // Back in, so the address is a chat's again.
            const auto entry = h->freeChatIndex().order().find(mgkit::FreeChatIndex::Entry{session, 0});
            auto m = made_.find(session);
            // The kept row must come from the last full pass and still stand for the same chat:
            // the id comparison catches another chat made at the same address, and the creation
            // time one that may belong elsewhere in the order.
            if (entry == h->freeChatIndex().order().end() || m == made_.end() || m->second.shown != shows_ ||
                m->second.createdAt != session->createdAt ||
                m->second.row.id != QString::fromStdString(h->id() + "/" + session->id))
                return false;
            // The row already shows this revision.
            if (m->second.revision == entry->revision) continue;
            const bool selected = selection && selection->hostId == h->id() && selection->sessionId == session->id;
            m->second.row = made(*h, *session, selected, zonedNow);
            m->second.revision = entry->revision;
            // Positions count chats only, so the leading rows are added. Two terminals make four
            // leading rows (header, two terminals, divider), and the chat at position 3 is row 7.
            remade.emplace_back(static_cast<int>(leading.size()) + m->second.position, m->second.row);
        }
    }
    if (!remade.empty() && !changeRows(remade)) return false;
    // The marks move on only after all changes are shown; the next call then asks for later ones
    // alone.
    for (auto& [host, at] : seen_) at = host->freeChatIndex().changedAt();
    return true;
}

// Works in stages: drop kept rows if something they all depend on changed, build the leading rows,
// try showChanges(), and only then visit every chat. The full pass still reuses each kept row
// whose revision and selection are the same, and replaces the whole list only when the order or
// the leading rows differ.
void FreeChatList::show(const AppModel& app, const QDateTime& now, const QTimeZone& zone) {
    const auto& dir = app.hosts()->directory();
    Common common{now.toTimeZone(zone).date(), zone, dir.showsHosts(), {}};
    for (auto* h : dir.hosts()) common.hostNames.emplace_back(h, h->hostNameText());
    // The date, the zone and the host names go into the text of the chat rows, though no chat's
    // revision changes with them. The date is compared and not the time: from 14:05 to 14:06 the
    // rows are kept, from 23:59 to 0:00 they are all made again.
    if (!(common == common_)) {
        made_.clear();
        common_ = std::move(common);
    }
    const bool showsHost = common_.showsHost;
    const auto& chatSel = app.selectedFreeChat();
    const auto& termSel = app.selectedFreeTerminal();
    std::vector<Row> leading;
    const auto terminals = dir.freeTerminalItems();
    // Without terminals there is no header and no divider, and the chats start at row 0.
    if (!terminals.empty()) {
        leading.push_back({QStringLiteral("header:terminals"),
                           {"header", mgkit::FreeChatText::terminals, "", false, false, false, "", QStringList(), "", 0, "",
                            "", 0}});
        for (const auto& t : terminals) {
            const bool selected = termSel && termSel->hostId == t.host->id() && termSel->terminalId == t.terminal.id;
            const auto icon = mgkit::terminalTabIcon(t.terminal);
            leading.push_back({QString::fromStdString(t.id()),
                               {"terminal", mgkit::tabTitle(t.terminal), terminalLine(t, showsHost), false, selected, false,
                                icon.symbol, QStringList(), icon.label, static_cast<int>(icon.kind),
                                QString::fromStdString(t.host->id()), "", static_cast<int>(t.terminal.id)}});
        }
        leading.push_back({QStringLiteral("divider:terminals"),
                           {"divider", "", "", false, false, false, "", QStringList(), "", 0, "", "", 0}});
    }
    // Now in the zone once, not once a row: a local time reads the zone's rules from the system.
    const auto zonedNow = now.toTimeZone(zone);
    // made_ is empty after a change of the common values. showChanges() must not run then: it
    // would find no changed chat, report success and leave the old texts on show.
    if (!made_.empty() && showChanges(dir, leading, chatSel, zonedNow)) return;
    const auto shown = ++shows_;
    std::vector<const mgkit::AgentSession*> order;
    order.reserve(order_.size());
    std::vector<std::pair<int, Row>> remade;
    dir.visitFreeChats([&](mgkit::HostModel& h, const mgkit::FreeChatIndex::Entry& e) {
        const auto& c = *e;
        const bool selected = chatSel && chatSel->hostId == h.id() && chatSel->sessionId == c.id;
        auto& m = made_[e.session];
        // An entry just added by made_[...] has an empty row id, while a made id contains at least
        // the "/".
        if (m.row.id.isEmpty() || m.revision != e.revision || m.selected != selected) {
            m.row = made(h, c, selected, zonedNow);
            m.revision = e.revision;
            m.selected = selected;
            remade.emplace_back(static_cast<int>(order.size()), m.row);
        }
        // Marks the chat as met in this pass; entries that keep an older number belong to chats
        // that went and are erased below. Position and creation time are what showChanges() checks
        // and uses later.
        m.shown = shown;
        m.position = static_cast<int>(order.size());
        m.createdAt = c.createdAt;
        order.push_back(e.session);
    });
    // Rows of chats that went are let go.
    if (made_.size() > order.size()) std::erase_if(made_, [shown](const auto& m) { return m.second.shown != shown; });
    seen_.clear();
    for (auto* h : dir.hosts()) seen_.emplace_back(h, h->freeChatIndex().changedAt());
    selectionShown_ = chatSel;
    const auto sameRow = [](const Row& a, const Row& b) { return a.id == b.id && a.values == b.values; };
    // Leading rows store their values, so comparing them is enough to find a change; chat rows
    // keep theirs empty, which is why changed ones are collected in remade instead.
    if (order == order_ && std::equal(leading.begin(), leading.end(), leading_.begin(), leading_.end(), sameRow)) {
        const int offset = static_cast<int>(leading.size());
        for (auto& r : remade) r.first += offset;
        // A chat gone and another made in its place and memory is not the same row.
        if (changeRows(remade)) return;
    }
    // Copied before leading is moved into leading_, which the next call compares with.
    std::vector<Row> rows = leading;
    rows.reserve(rows.size() + order.size());
    for (const auto* session : order) rows.push_back(made_.at(session).row);
    leading_ = std::move(leading);
    order_ = std::move(order);
    syncRows(std::move(rows));
}

FreeChatsSection::FreeChatsSection(QObject* parent)
    : QObject(parent), rows_(new FreeChatList(this)),
      archived_(new mgkit::RowList({QStringLiteral("sessionId"), QStringLiteral("title"), QStringLiteral("lastActivity")}, this)),
      now_([] { return QDateTime::currentDateTime(); }), zone_(QTimeZone::systemTimeZone()), clock_(&mgkit::Clock::system()) {
    tickEachMinute();
}

// Replaces the clock and the time zone, then updates at once so that the rows follow the new time
// without waiting for a tick.
void FreeChatsSection::setTimeSource(std::function<QDateTime()> now, QTimeZone zone, mgkit::Clock& clock) {
    now_ = std::move(now);
    zone_ = std::move(zone);
    clock_ = &clock;
    update();
    tickEachMinute();
}

// "Today at …" turns into "Yesterday at …" at midnight: the rows are drawn again each minute.
void FreeChatsSection::tickEachMinute() {
    // Lands on the next full minute: at 42.5 seconds past, 60000 - 42500 waits 17500 ms. Exactly
    // on the minute it waits the full 60000, so the wait is not zero and the timer cannot spin.
    const auto toNextMinute = 60000 - (now_().toMSecsSinceEpoch() % 60000);
    // The weak pointer is tested before anything of this is used, so a call that comes after the
    // section's end does nothing. Each run sets up the next one.
    tick_ = clock_->after(std::chrono::milliseconds(toNextMinute), [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        update();
        tickEachMinute();
    });
}

QString FreeChatsSection::archivedTitle() const { return mgkit::archivedChats::title(archivedCount()); }

void FreeChatsSection::setAppModel(AppModel* app) {
    if (app_ == app) return;
    app_ = app;
    emit inputsChanged();
    watch();
}

// Connects to the current hosts anew and runs again whenever the set of hosts changes. The old
// connections go first; otherwise every change of hosts would add another connection to those that
// stayed, and one signal would update several times.
void FreeChatsSection::watch() {
    for (auto& c : watched_) disconnect(c);
    watched_.clear();
    if (app_) {
        watched_.push_back(connect(app_->hosts(), &HostList::hostsChanged, this, [this] { watch(); }));
        watched_.push_back(connect(app_, &AppModel::routeChanged, this, [this] { update(); }));
        for (auto* host : app_->hosts()->hosts()) {
            for (auto signal : {&mgkit::HostModel::sessionsChanged, &mgkit::HostModel::terminalsChanged,
                                &mgkit::HostModel::infoChanged, &mgkit::HostModel::stateChanged,
                                &mgkit::HostModel::panelsChanged})
                watched_.push_back(connect(host, signal, this, [this] { update(); }));
        }
    }
    update();
}

// The lists are brought up to date before changed goes out, so whoever reacts to it reads the new
// rows. Marking as read comes last.
void FreeChatsSection::update() {
    if (app_) {
        rows_->show(*app_, now_(), zone_);
        std::vector<mgkit::RowList::Row> archived;
        const auto now = now_().toMSecsSinceEpoch();
        for (const auto& c : app_->hosts()->directory().archivedFreeChatItems()) {
            const auto id = QString::fromStdString(c.id());
            archived.push_back({id, {id, QString::fromStdString(c.session.title),
                                     mgkit::archivedChats::lastActivity(c.session.lastActivityAt, now)}});
        }
        archived_->sync(std::move(archived));
    }
    emit changed();
    markShownRead();
}

// Best effort: a failure leaves the chat unread until it is shown again.
void FreeChatsSection::markShownRead() {
    const auto chat = shownChat();
    if (!chat) {
        markedRead_.clear();
        return;
    }
    if (chat->id() == markedRead_) return;
    // Remembered before the request and whatever its outcome: update() runs on many signals, and
    // each would otherwise send again while the same chat is on show. Showing no chat forgets the
    // id, so the next showing tries once more.
    markedRead_ = chat->id();
    if (!chat->session.unread) return;
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine's frame. Captures would be lost with the temporary lambda at the end of this
    // statement, while the request is still running.
    [](QPointer<mgkit::HostModel> host, std::string id) -> QCoro::Task<void> {
        try {
            if (host) co_await host->markSessionRead(id);
        } catch (const std::exception&) {
        }
    }(chat->host, chat->session.id);
}

// The selection holds only ids. It is resolved in the directory at each call, so a selected chat
// the directory no longer finds counts as none shown.
std::optional<mgkit::FreeChatItem> FreeChatsSection::shownChat() const {
    if (!app_ || !app_->selectedFreeChat()) return std::nullopt;
    const auto& s = *app_->selectedFreeChat();
    return app_->hosts()->directory().freeChatItem({s.hostId, s.sessionId});
}

std::optional<mgkit::FreeTerminalItem> FreeChatsSection::shownTerminal() const {
    if (!app_ || !app_->selectedFreeTerminal()) return std::nullopt;
    const auto& s = *app_->selectedFreeTerminal();
    return app_->hosts()->directory().freeTerminalItem({s.hostId, s.terminalId});
}

bool FreeChatsSection::canStartChat() const { return app_ && app_->canStartFreeChat(); }

// A shown chat goes before a shown terminal, here and in the other detail getters.
QString FreeChatsSection::detailKind() const {
    if (shownChat()) return QStringLiteral("chat");
    if (shownTerminal()) return QStringLiteral("terminal");
    return QStringLiteral("empty");
}

QString FreeChatsSection::detailTitle() const {
    if (auto c = shownChat()) return QString::fromStdString(c->session.title);
    if (auto t = shownTerminal()) return mgkit::tabTitle(t->terminal);
    return {};
}

QString FreeChatsSection::detailSubtitle() const {
    if (auto c = shownChat()) return joined(mgkit::runStartText(c->session, now_(), zone_), c->host->hostNameText(), true);
    if (auto t = shownTerminal()) return terminalLine(*t, true);
    return {};
}

mgkit::HostModel* FreeChatsSection::detailHost() const {
    if (auto c = shownChat()) return c->host;
    if (auto t = shownTerminal()) return t->host;
    return nullptr;
}

// -1 stands for no terminal, also while a chat is shown.
int FreeChatsSection::detailTerminalId() const {
    if (shownChat()) return -1;
    auto t = shownTerminal();
    return t ? static_cast<int>(t->terminal.id) : -1;
}

void FreeChatsSection::openPanelLink(const QVariantMap& link) {
    auto c = shownChat();
    if (!c) return;
    // The namespace is needed: inside the class the plain name finds this member and hides the
    // free function. app_ is set, since shownChat() found a chat. The folder is opened on the
    // desktop only if the link yields a path and the path a folder.
    if (auto path = mgdesktop::openPanelLink(*app_, c->host->id(), link))
        if (auto folder = panelFileFolder(*path, c->host->record().isLocal)) QDesktopServices::openUrl(*folder);
}

QVariantList FreeChatsSection::panelMenu() const {
    auto c = shownChat();
    // Without a chat, p is an empty iterator that must not be compared; the test of c in the next
    // line comes first for that reason.
    const auto p = c ? c->host->panels().find(detailPanelId().toStdString()) : decltype(c->host->panels().end()){};
    if (!c || p == c->host->panels().end()) return {};
    return mgkit::panelContextMenu(mgkit::panelMenuEntries(p->second, std::nullopt, false, false));
}

void FreeChatsSection::panelMenuAction(const QString& id) {
    auto c = shownChat();
    if (!c) return;
    const auto p = c->host->panels().find(detailPanelId().toStdString());
    if (p == c->host->panels().end()) return;
    // The panel is copied and the host held by QPointer, as either can go away while the request
    // runs. The captures stay alive because perform() keeps the function for as long as the action
    // takes. An action that yields no request ends quietly.
    FreeChatsController(*app_).perform([host = QPointer<mgkit::HostModel>(c->host), panel = p->second,
                                        action = id.toStdString()]() -> QCoro::Task<void> {
        if (!host) co_return;
        if (auto request = mgkit::panelMenuRequest(*host, panel, std::nullopt, action)) co_await std::move(*request);
    });
}

bool FreeChatsSection::detailShowsTabs() const {
    auto c = shownChat();
    return c && mgkit::showsChatTabs(*c->host, c->session);
}

QString FreeChatsSection::detailTab() const {
    auto c = shownChat();
    if (!c) return {};
    // One tab is remembered, together with the chat it was chosen in. Choose a tab in chat A and
    // go to B: B opens on its own session's tab. Back in A the choice still holds, unless a tab
    // was chosen in B meanwhile.
    if (tabChat_ && tabChat_ == app_->selectedFreeChat() && !tab_.isEmpty()) return tab_;
    return QString::fromStdString(mgkit::WorkspaceTab::session(c->session.id).id());
}

void FreeChatsSection::setDetailTab(const QString& tab) {
    // The test for a selection comes first, so two empty selections are not taken for the same
    // chat.
    if (!app_ || !app_->selectedFreeChat() || (tabChat_ == app_->selectedFreeChat() && tab_ == tab)) return;
    tabChat_ = app_->selectedFreeChat();
    tab_ = tab;
    emit changed();
}

// Resolves the current tab against the chat; -1 when the tab is not a terminal's or no chat is
// shown.
int FreeChatsSection::detailTabTerminalId() const {
    auto c = shownChat();
    const auto terminal = c ? mgkit::chatTabTerminal(*c->host, c->session, detailTab().toStdString()) : std::nullopt;
    return terminal ? static_cast<int>(*terminal) : -1;
}

QString FreeChatsSection::detailPanelId() const {
    auto c = shownChat();
    const auto panel = c ? mgkit::chatTabPanel(*c->host, c->session, detailTab().toStdString()) : std::nullopt;
    return panel ? QString::fromStdString(*panel) : QString();
}

QString FreeChatsSection::detailSessionId() const {
    auto c = shownChat();
    return c ? QString::fromStdString(c->session.id) : QString();
}

bool FreeChatsSection::detailMovable() const {
    auto c = shownChat();
    return c && mgkit::isMovable(c->session);
}

QString FreeChatsSection::moveHelp() const { return detailMovable() ? mgkit::FreeChatText::moveHint : busyHint(); }

QString FreeChatsSection::title() { return mgkit::FreeChatText::title; }
QString FreeChatsSection::symbol() { return mgkit::FreeChatText::symbol; }
QString FreeChatsSection::newChatTitle() { return mgkit::FreeChatText::newChat; }
QString FreeChatsSection::newChatHelp() { return mgkit::FreeChatText::newChat + QStringLiteral(" (Ctrl+Alt+N)"); }
QString FreeChatsSection::emptyTitle() { return mgkit::FreeChatText::emptyTitle; }
QString FreeChatsSection::emptyDescription() { return mgkit::FreeChatText::emptyDescription; }
QString FreeChatsSection::noChatSelected() { return mgkit::FreeChatText::noChatSelected; }
QString FreeChatsSection::noChatSelectedHint() { return mgkit::FreeChatText::noChatSelectedHint; }
QString FreeChatsSection::moveTitle() { return mgkit::FreeChatText::moveToWorkspace; }
QString FreeChatsSection::busyHint() { return mgkit::FreeChatText::busyHint; }
QString FreeChatsSection::archiveTitle() { return mgkit::FreeChatText::archive; }
QString FreeChatsSection::closeTerminalTitle() { return QString::fromUtf8(mgkit::AgentTerminalText::close); }
QString FreeChatsSection::unreadText() { return mgkit::ScheduleText::unread; }

// Reads the ids from the row and looks the chat up again, so the result is current. Headers,
// dividers, terminals and rows out of range give nothing.
std::optional<mgkit::FreeChatItem> FreeChatsSection::chatAt(int row) const {
    if (!app_ || row < 0 || row >= rows_->count()) return std::nullopt;
    const auto kind = rows_->value(row, "kind").toString();
    if (kind != "chat") return std::nullopt;
    return app_->hosts()->directory().freeChatItem(
        {rows_->value(row, "hostId").toString().toStdString(), rows_->value(row, "sessionId").toString().toStdString()});
}

void FreeChatsSection::open(int row) {
    if (!app_ || row < 0 || row >= rows_->count()) return;
    const auto kind = rows_->value(row, "kind").toString();
    const auto hostId = rows_->value(row, "hostId").toString().toStdString();
    if (kind == "terminal") {
        app_->showChats();
        // The other selection is cleared before the new one is set. A chat left selected would win
        // over the terminal in detailKind(), and the terminal would not show.
        app_->setSelectedFreeChat(std::nullopt);
        app_->setSelectedFreeTerminal(
            FreeTerminalSelection{hostId, static_cast<std::uint32_t>(rows_->value(row, "terminalId").toInt())});
    } else if (kind == "chat") {
        app_->showChats();
        app_->setSelectedFreeTerminal(std::nullopt);
        app_->setSelectedFreeChat(FreeChatSelection{hostId, rows_->value(row, "sessionId").toString().toStdString()});
    }
}

// Expects the item's own id(), which update() puts into the archived list's "sessionId" role, not
// the bare session id.
std::optional<mgkit::FreeChatItem> FreeChatsSection::archivedChat(const QString& id) const {
    if (!app_) return std::nullopt;
    for (auto& c : app_->hosts()->directory().archivedFreeChatItems())
        if (QString::fromStdString(c.id()) == id) return c;
    return std::nullopt;
}

void FreeChatsSection::openArchived(const QString& id) {
    auto item = archivedChat(id);
    if (!item) return;
    app_->showChats();
    app_->setSelectedFreeTerminal(std::nullopt);
    app_->setSelectedFreeChat(FreeChatSelection{item->host->id(), item->session.id});
}

void FreeChatsSection::removeArchived(const QString& id) {
    if (auto item = archivedChat(id)) {
        FreeChatsController c(*app_);
        // The controller is captured by value because the coroutine it starts uses it through
        // this; the copy lives in the function perform() holds, not on this stack. The lambda is
        // mutable since remove() is not const. archive() and closeTerminal() do the same.
        c.perform([c, item = *item]() mutable { return c.remove(item); });
    }
}

void FreeChatsSection::archive(int row) {
    if (auto item = chatAt(row)) {
        FreeChatsController c(*app_);
        c.perform([c, item = *item]() mutable { return c.archive(item); });
    }
}

void FreeChatsSection::closeTerminal(int row) {
    // Only terminal rows pass. The role holds the id as an int, which is cast back to the unsigned
    // type for the lookup.
    if (!app_ || row < 0 || row >= rows_->count() || rows_->value(row, "kind").toString() != "terminal") return;
    auto item = app_->hosts()->directory().freeTerminalItem(
        {rows_->value(row, "hostId").toString().toStdString(),
         static_cast<std::uint32_t>(rows_->value(row, "terminalId").toInt())});
    if (!item) return;
    FreeChatsController c(*app_);
    c.perform([c, item = *item]() mutable { return c.close(item); });
}

void FreeChatsSection::moveToWorkspace(int row) {
    auto item = chatAt(row);
    // Only puts up the sheet, and the request is sent from there. A chat that cannot be moved now
    // is refused here, whatever the menu showed.
    if (!item || !mgkit::isMovable(item->session)) return;
    app_->freeChats()->setSheet(FreeChatSheet::moveSheet({item->host->id(), item->session.id}));
}

void FreeChatsSection::moveShown() {
    auto item = shownChat();
    if (!item || !mgkit::isMovable(item->session)) return;
    app_->freeChats()->setSheet(FreeChatSheet::moveSheet({item->host->id(), item->session.id}));
}

// The action names are the ones choose() understands, so the two have to change together. Headers
// and dividers have no menu.
QVariantList FreeChatsSection::menu(int row) const {
    auto entry = [](const QString& title, const char* action, bool enabled, const char* name, const char* symbol = "",
                    bool destructive = false) {
        return QVariantMap{{"title", title},       {"action", action}, {"enabled", enabled},
                           {"objectName", name},   {"symbol", symbol}, {"destructive", destructive}};
    };
    if (!app_ || row < 0 || row >= rows_->count()) return {};
    const auto kind = rows_->value(row, "kind").toString();
    if (kind == "terminal") return {entry(closeTerminalTitle(), "close", true, "free-terminal-close", "xmark", true)};
    auto item = chatAt(row);
    if (!item) return {};
    // The same entries as the chat's menu among the search results, each with the section's action.
    QVariantList out;
    for (const auto& e : freeChatMenu(*item)) {
        auto shown = e.toVariant();
        // Overwrites the action for the two entries the section handles itself; other entries keep
        // their own.
        if (e.id == QStringLiteral("moveFreeChat")) shown.insert("action", "move");
        else if (e.id == QStringLiteral("archiveFreeChat")) shown.insert("action", "archive");
        out << shown;
    }
    return out;
}

// An unknown action does nothing. Each target checks the row's kind itself, so "close" on a chat
// row has no effect.
void FreeChatsSection::choose(int row, const QString& action) {
    if (action == "close") closeTerminal(row);
    else if (action == "move") moveToWorkspace(row);
    else if (action == "archive") archive(row);
}

void FreeChatsSection::newFreeChat() {
    if (app_) app_->newFreeChat();
}

} // namespace mgdesktop
