/*
 * Connects the app model's current screen with its navigation history, in both directions.
 * recordShown() has shown() read the screen into an entry and stores it; go() picks the nearest
 * entry that can still be shown, and goTo() moves the cursor there and has show() set the app
 * model's selections again. Entries hold ids only, so isAvailable() and title() look hosts, chats,
 * terminals and messages up anew at each call. shown() and show() mirror each other: a new kind of
 * section or item has to be added to both.
 */
#include "MGDesktop/Navigation/NavigationHistoryController.hpp"

#include <QFileInfo>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Records/Terminals.hpp"

namespace mgdesktop {

namespace {

// Merges several lambdas into one visitor, so that std::visit picks the one for the type the
// variant holds. A visit without a lambda for some alternative does not compile, which is why
// impossible cases below are spelled out with empty bodies.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

const QString separator = QStringLiteral(" \u203a ");

QString q(const std::string& s) { return QString::fromStdString(s); }

// The branch if there is one, else the last part of the worktree's path: "/src/app" gives "app".
QString workspaceName(const mgkit::Workspace& w) {
    if (w.branch && !w.branch->empty()) return q(*w.branch);
    return QFileInfo(q(w.worktreePath)).fileName();
}

// Null when the host or the chat is not there. The pointer leads into the host's own map, so use
// it at once and do not keep it.
const mgkit::AgentSession* sessionOf(const HostList& hosts, const std::string& hostId, const std::string& sessionId) {
    auto* h = hosts.host(hostId);
    if (!h) return nullptr;
    auto it = h->sessions().find(sessionId);
    return it == h->sessions().end() ? nullptr : &it->second;
}

const mgkit::TerminalInfo* terminalOf(const HostList& hosts, const FreeTerminalSelection& t) {
    auto* h = hosts.host(t.hostId);
    if (!h) return nullptr;
    auto it = h->terminals().find(t.terminalId);
    return it == h->terminals().end() ? nullptr : &it->second;
}

// Whether the tab can still be opened on this host. It does not compare the tab's workspace.
bool hasTab(const mgkit::HostModel& h, const WorkspaceTab& tab) {
    switch (tab.kind) {
    case WorkspaceTab::Kind::session: return h.sessions().count(tab.id) > 0;
    case WorkspaceTab::Kind::terminal: {
        bool ok = false;
        // Tabs keep terminal ids as text while the host's map uses numbers: "12" looks up 12, and
        // text that is no number counts as a missing tab.
        auto id = QString::fromStdString(tab.id).toUInt(&ok);
        return ok && h.terminals().count(id) > 0;
    }
    // Such a panel has no record on the host that could go away, so it is there as long as its
    // workspace is.
    case WorkspaceTab::Kind::panel: return true;
    case WorkspaceTab::Kind::agentPanel: return h.panels().count(tab.id) > 0;
    }
    return false;
}

// Empty when the host no longer has what the tab shows. A built-in panel is named after its id
// with a capital first letter, "files" giving "Files".
QString tabTitle(const mgkit::HostModel& h, const WorkspaceTab& tab) {
    switch (tab.kind) {
    case WorkspaceTab::Kind::session: {
        auto it = h.sessions().find(tab.id);
        return it == h.sessions().end() ? QString() : q(it->second.title);
    }
    case WorkspaceTab::Kind::terminal: {
        auto it = h.terminals().find(QString::fromStdString(tab.id).toUInt());
        return it == h.terminals().end() ? QString() : mgkit::tabTitle(it->second);
    }
    case WorkspaceTab::Kind::panel: {
        auto name = q(tab.id);
        return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
    }
    case WorkspaceTab::Kind::agentPanel: {
        auto it = h.panels().find(tab.id);
        return it == h.panels().end() ? QString() : q(it->second.title);
    }
    }
    return {};
}

} // namespace

// The section flags are asked before the workspace selection, so a workspace is reported only when
// no section shows. Nothing at all is a valid answer, and recordShown() then leaves the history as
// it is.
std::optional<NavigationEntry> NavigationHistoryController::shown() const {
    if (app_.showsSchedules()) {
        NavigationEntry e{SchedulesSection{}, std::nullopt};
        if (app_.selectedRun()) e.item = *app_.selectedRun();
        return e;
    }
    if (app_.showsInbox()) {
        NavigationEntry e{InboxSection{}, std::nullopt};
        if (app_.selectedInboxMessage()) e.item = *app_.selectedInboxMessage();
        return e;
    }
    if (app_.showsChats()) {
        NavigationEntry e{ChatsSection{}, std::nullopt};
        // The chat wins when both are set, so whoever selects a terminal has to clear the chat, as
        // show() does.
        if (app_.selectedFreeChat())
            e.item = *app_.selectedFreeChat();
        else if (app_.selectedFreeTerminal())
            e.item = *app_.selectedFreeTerminal();
        return e;
    }
    if (app_.showsFriends()) return NavigationEntry{FriendsSection{}, std::nullopt};
    if (app_.selection()) return NavigationEntry{*app_.selection(), std::nullopt};
    return std::nullopt;
}

void NavigationHistoryController::recordShown() {
    auto entry = shown();
    if (!entry) return;
    auto& history = app_.history();
    if (auto* c = history.current(); c && c->shows(*entry)) return;
    // A workspace's selected tab comes from its stored layout, which the workspace view owns;
    // until it records a tab the entry is the bare workspace.
    history.record(*entry);
}

// An entry that fails here is passed over but stays in the history, so it can be reached again
// once its host lists the thing again.
bool NavigationHistoryController::isAvailable(const NavigationEntry& entry) const {
    // The host list is dereferenced unchecked here and in title(), so the app model must have one
    // by then.
    const HostList& hosts = *app_.hosts();
    if (auto* ws = std::get_if<WorkspaceSelection>(&entry.section)) {
        auto* h = hosts.host(ws->hostId);
        if (!h || !h->workspaces().count(ws->workspaceId)) return false;
        if (entry.item)
            if (auto* tab = std::get_if<WorkspaceTab>(&*entry.item)) return hasTab(*h, *tab);
        return true;
    }
    // A section without an item depends on no host and can be shown at any time.
    if (!entry.item) return true;
    return std::visit(Overload{
                          [&](const RunSelection& r) { return sessionOf(hosts, r.hostId, r.sessionId) != nullptr; },
                          [&](const InboxSelection& m) {
                              auto* h = hosts.host(m.hostId);
                              return h && h->inbox().count(m.messageId) > 0;
                          },
                          [&](const FreeChatSelection& f) {
                              auto* s = sessionOf(hosts, f.hostId, f.sessionId);
                              // A chat that belongs to a workspace is no free chat, so its entry
                              // under Chats no longer counts.
                              return s && !s->workspaceId;
                          },
                          [&](const FreeTerminalSelection& t) { return terminalOf(hosts, t) != nullptr; },
                          [](const WorkspaceTab&) { return false; },
                      },
                      *entry.item);
}

// Positions in the full history, nearest first, with unavailable entries left out.
std::vector<int> NavigationHistoryController::indices(NavigationDirection direction) const {
    auto available = [this](const NavigationEntry& e) { return isAvailable(e); };
    return direction == NavigationDirection::back ? app_.history().backIndices(available)
                                                  : app_.history().forwardIndices(available);
}

// Takes a position in the full history, as indices() returns it, and ignores one out of range.
// Availability is not tested here.
void NavigationHistoryController::goTo(int index) {
    auto& history = app_.history();
    if (index < 0 || index >= int(history.entries().size())) return;
    // The cursor moves first, so showing the entry records nothing new.
    history.setIndex(index);
    // A copy: showing it may record into the history.
    const NavigationEntry entry = history.entries()[std::size_t(index)];
    app_.applyHistory([&] { show(entry); });
}

// With the cursor on 5, entry 4 gone and entry 3 available, going back lands on 3. False means
// there is nowhere to go and nothing has changed.
bool NavigationHistoryController::go(NavigationDirection direction) {
    auto found = indices(direction);
    if (found.empty()) return false;
    goTo(found.front());
    return true;
}

void NavigationHistoryController::show(const NavigationEntry& entry) {
    if (auto* ws = std::get_if<WorkspaceSelection>(&entry.section)) {
        // A workspace entry with a tab opens both in one call; a bare one only selects the
        // workspace.
        if (entry.item)
            if (auto* tab = std::get_if<WorkspaceTab>(&*entry.item)) return app_.open(*ws, *tab);
        app_.setSelection(*ws);
        return;
    }
    if (entry.item) {
        // The item's type alone decides which section is shown. A workspace tab was dealt with
        // above and does nothing here.
        std::visit(Overload{
                       [&](const RunSelection& r) {
                           app_.showSchedules();
                           app_.setSelectedRun(r);
                       },
                       [&](const InboxSelection& m) {
                           app_.showInbox();
                           app_.setSelectedInboxMessage(m);
                       },
                       [&](const FreeChatSelection& f) {
                           app_.showChats();
                           app_.setSelectedFreeTerminal(std::nullopt);
                           app_.setSelectedFreeChat(f);
                       },
                       [&](const FreeTerminalSelection& t) {
                           app_.showChats();
                           // shown() asks for the chat first, so a chat left selected would be
                           // reported in place of this terminal.
                           app_.setSelectedFreeChat(std::nullopt);
                           app_.setSelectedFreeTerminal(t);
                       },
                       [](const WorkspaceTab&) {},
                   },
                   *entry.item);
        return;
    }
    // A bare section clears its selection as well; otherwise shown() would go on reporting the old
    // item and the entry would not match the screen.
    std::visit(Overload{
                   [&](const SchedulesSection&) {
                       app_.showSchedules();
                       app_.setSelectedRun(std::nullopt);
                   },
                   [&](const InboxSection&) {
                       app_.showInbox();
                       app_.setSelectedInboxMessage(std::nullopt);
                   },
                   [&](const ChatsSection&) {
                       app_.showChats();
                       app_.setSelectedFreeChat(std::nullopt);
                       app_.setSelectedFreeTerminal(std::nullopt);
                   },
                   [&](const FriendsSection&) { app_.showFriends(); },
                   [](const WorkspaceSelection&) {},
               },
               entry.section);
}

// Built from what the hosts hold now, so a renamed chat appears under its new title even in old
// entries. An index out of range gives an empty text, as does a workspace whose host is gone.
QString NavigationHistoryController::title(int index) const {
    const auto& entries = app_.history().entries();
    if (index < 0 || index >= int(entries.size())) return {};
    const auto& entry = entries[std::size_t(index)];
    const HostList& hosts = *app_.hosts();
    if (auto* ws = std::get_if<WorkspaceSelection>(&entry.section)) {
        auto* h = hosts.host(ws->hostId);
        QString name;
        if (h)
            if (auto it = h->workspaces().find(ws->workspaceId); it != h->workspaces().end()) name = workspaceName(it->second);
        // With a tab the title has two parts, such as "main › Files".
        if (h && entry.item)
            if (auto* tab = std::get_if<WorkspaceTab>(&*entry.item)) return name + separator + tabTitle(*h, *tab);
        return name;
    }
    // Goes by whether the entry has an item, not by the text found for it: a bare entry is just
    // "Inbox", one with a message is "Inbox › " and its headline.
    auto withItem = [&](const QString& section, const QString& item) {
        return entry.item ? section + separator + item : section;
    };
    return std::visit(
        Overload{
            [&](const SchedulesSection&) {
                QString item;
                if (entry.item)
                    if (auto* r = std::get_if<RunSelection>(&*entry.item))
                        if (auto* s = sessionOf(hosts, r->hostId, r->sessionId)) item = q(s->title);
                return withItem(QStringLiteral("Schedules"), item);
            },
            [&](const InboxSection&) {
                QString item;
                if (entry.item)
                    if (auto* m = std::get_if<InboxSelection>(&*entry.item))
                        if (auto* h = hosts.host(m->hostId))
                            if (auto it = h->inbox().find(m->messageId); it != h->inbox().end())
                                item = mgkit::headline(it->second);
                return withItem(QStringLiteral("Inbox"), item);
            },
            [&](const ChatsSection&) {
                QString item;
                if (entry.item) {
                    if (auto* f = std::get_if<FreeChatSelection>(&*entry.item)) {
                        if (auto* s = sessionOf(hosts, f->hostId, f->sessionId)) item = q(s->title);
                    } else if (auto* t = std::get_if<FreeTerminalSelection>(&*entry.item)) {
                        if (auto* info = terminalOf(hosts, *t)) item = mgkit::tabTitle(*info);
                    }
                }
                return withItem(QStringLiteral("Chats"), item);
            },
            [&](const FriendsSection&) { return QStringLiteral("Friends"); },
            [](const WorkspaceSelection&) { return QString(); },
        },
        entry.section);
}

} // namespace mgdesktop
