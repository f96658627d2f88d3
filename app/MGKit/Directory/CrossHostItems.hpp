/*
 * Turns the records of several hosts into plain values that a list can show, compare and select.
 * An item borrows its HostModel and holds its own copy of the record; ids and selections are built
 * from the two on demand, while a schedule's runs and a panel's workspace are asked of the host at
 * each call. The host pointer starts out null and is used without a test, so it has to be set
 * before id() or selection() is called, and the model has to outlive the item. Selections hold ids
 * alone and carry no such tie.
 */
#pragma once
// The items of the lists that gather one kind of record across hosts: each pairs the host model
// with a copy of the record, its id is "host id/record id" and its selection the two ids. Also
// the fixed texts of the Dashboard and the free-chats section, and the mobile tab values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "MGKit/Directory/SectionBadge.hpp"
#include "MGKit/Directory/WorkspaceSelection.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/StateIcon.hpp"

namespace mgkit {

// The stack of the distinct marks of the chats, most pressing first.
StateStack stateStack(const std::vector<AgentSession>& runs);

// ---- Dashboard ----

struct DashboardSelection {
    // Member order is sort order: the defaulted comparison looks at hostId first, so {"a", "p9"}
    // comes before {"b", "p1"} and the panels of one host stay together.
    std::string hostId;
    std::string panelId;
    friend bool operator==(const DashboardSelection&, const DashboardSelection&) = default;
    friend auto operator<=>(const DashboardSelection&, const DashboardSelection&) = default;
};

// The panel is a snapshot. A later change on the host does not reach it, so a list has to be built
// again to show one.
struct DashboardItem {
    HostModel* host = nullptr;
    AgentPanel panel;

    // The host id keeps equal panel ids of two hosts apart: panel "p7" on host "h1" gives "h1/p7".
    std::string id() const { return host->id() + "/" + panel.id; }
    DashboardSelection selection() const { return {host->id(), panel.id}; }
    // The chat's title, "project label · workspace title", or the project's label; "Removed"
    // when that is gone.
    QString scopeTitle() const;
    QString locationTitle() const;
    // Looked up in the live model with the copied panel, so the answer can change between two
    // calls on the same item, or become none.
    std::optional<Workspace> workspace() const { return host->workspaceShowing(panel); }
};

struct DashboardText {
    static inline const QString title = QStringLiteral("Dashboard");
    static inline const QString symbol = QStringLiteral("pin");
    static inline const QString titleSymbol = QStringLiteral("rectangle.grid.2x2");
    static inline const QString pinnedSymbol = QStringLiteral("pin.fill");
    static inline const QString unpinSymbol = QStringLiteral("pin.slash");
    static inline const QString pin = QStringLiteral("Pin to Dashboard");
    static inline const QString unpin = QStringLiteral("Remove from Dashboard");
    static inline const QString goToWorkspace = QStringLiteral("Go to Workspace");
    static inline const QString goToWorkspaceSymbol = QStringLiteral("arrow.forward.circle");
    static inline const QString empty = QStringLiteral("Nothing on the Dashboard");
    static inline const QString emptyDetail =
        QStringLiteral("Pin a panel to the Dashboard from its menu to reach it from anywhere.");
    static inline const QString removedScope = QStringLiteral("Removed");
    static inline const QString separator = QStringLiteral(" \u00B7 ");
    // `isPinned` is the present state, the result names the action that changes it: a pinned panel
    // gets "Remove from Dashboard" and "pin.slash", another one "Pin to Dashboard" and "pin".
    static QString pinTitle(bool isPinned) { return isPinned ? unpin : pin; }
    static QString pinSymbol(bool isPinned) { return isPinned ? unpinSymbol : symbol; }
};

// ---- free chats and free terminals ----

struct FreeChatSelection {
    std::string hostId;
    std::string sessionId;
    friend bool operator==(const FreeChatSelection&, const FreeChatSelection&) = default;
    friend auto operator<=>(const FreeChatSelection&, const FreeChatSelection&) = default;
};

// The id is a number here, so terminal 9 sorts before terminal 10; as text it would come after it.
struct FreeTerminalSelection {
    std::string hostId;
    std::uint32_t terminalId = 0;
    friend bool operator==(const FreeTerminalSelection&, const FreeTerminalSelection&) = default;
    friend auto operator<=>(const FreeTerminalSelection&, const FreeTerminalSelection&) = default;
};

struct FreeChatItem {
    HostModel* host = nullptr;
    AgentSession session;
    std::string id() const { return host->id() + "/" + session.id; }
    FreeChatSelection selection() const { return {host->id(), session.id}; }
};

struct FreeTerminalItem {
    HostModel* host = nullptr;
    TerminalInfo terminal;
    // "terminal-" keeps the number apart from a chat's session id: terminal 7 on host "h1" is
    // "h1/terminal-7", a chat with session id "7" is "h1/7".
    std::string id() const { return host->id() + "/terminal-" + std::to_string(terminal.id); }
    FreeTerminalSelection selection() const { return {host->id(), terminal.id}; }
};

// rawValue(), title() and symbol() test for `chat` and treat any other value as a terminal. A
// further kind has to be added to all three, to allFreeChatKinds and to freeChatKindFrom(), or it
// passes for a terminal.
enum class FreeChatKind : std::uint8_t { chat, terminal };

struct FreeChatText {
    static inline const QString title = QStringLiteral("Chats");
    static inline const QString symbol = QStringLiteral("bubble.left.and.bubble.right");
    static inline const QString location = QStringLiteral("Chats");
    static inline const QString newChat = QStringLiteral("New Free Chat");
    static inline const QString newChatShort = QStringLiteral("New Chat");
    static inline const QString newTerminal = QStringLiteral("New Terminal");
    static inline const QString kind = QStringLiteral("Kind");
    static inline const QString chatKind = QStringLiteral("Chat");
    static inline const QString terminalKind = QStringLiteral("Terminal");
    static inline const QString host = QStringLiteral("Host");
    static inline const QString agent = QStringLiteral("Agent");
    static inline const QString terminals = QStringLiteral("Terminals");
    static inline const QString moveToWorkspace = QStringLiteral("Move to Workspace\u2026");
    static inline const QString move = QStringLiteral("Move");
    static inline const QString archive = QStringLiteral("Archive");
    static inline const QString searchWorkspaces = QStringLiteral("Search workspaces");
    static inline const QString noWorkspaces = QStringLiteral("No workspaces");
    static inline const QString emptyTitle = QStringLiteral("No free chats");
    static inline const QString emptyDescription = QStringLiteral(
        "Free chats and terminals belong to no workspace and run in the host's home folder. Move a chat into a "
        "workspace once it is about one.");
    static inline const QString moveHint = QStringLiteral("Continues this chat in a workspace's worktree");
    static inline const QString busyHint = QStringLiteral("Stop the chat before moving it.");
    static inline const QString noChatSelected = QStringLiteral("No chat selected");
    static inline const QString noChatSelectedHint = QStringLiteral("Pick a chat to continue it, or start a new one.");
};

inline constexpr FreeChatKind allFreeChatKinds[] = {FreeChatKind::chat, FreeChatKind::terminal};
inline QString rawValue(FreeChatKind k) { return k == FreeChatKind::chat ? QStringLiteral("chat") : QStringLiteral("terminal"); }
// The inverse of rawValue(). The match is exact and case-sensitive: "terminal" gives a kind, while
// "Terminal", which is the title, and empty text give none.
inline std::optional<FreeChatKind> freeChatKindFrom(const QString& raw) {
    if (raw == QLatin1String("chat")) return FreeChatKind::chat;
    if (raw == QLatin1String("terminal")) return FreeChatKind::terminal;
    return std::nullopt;
}
inline QString title(FreeChatKind k) { return k == FreeChatKind::chat ? FreeChatText::chatKind : FreeChatText::terminalKind; }
inline QString symbol(FreeChatKind k) { return k == FreeChatKind::chat ? QStringLiteral("sparkles") : QStringLiteral("terminal"); }

// ---- friends ----

// A chat a friend started on one of the user's hosts.
struct OwnerFriendChat {
    // The host the chat runs on, so its id together with the session's leads straight to the
    // session.
    HostModel* host = nullptr;
    AgentSession session;
    std::string id() const { return host->id() + "/" + session.id; }
};

// A chat the user runs on a friend's host, as the user's host records it.
struct SenderFriendChat {
    HostModel* host = nullptr;
    FriendChat chat;
    // The first half names the user's host that keeps the record, not the friend's host where the
    // chat runs.
    std::string id() const { return host->id() + "/" + chat.session.id; }
};

// ---- schedules ----

struct ScheduleSelection {
    std::string hostId;
    std::string scheduleId;
    friend bool operator==(const ScheduleSelection&, const ScheduleSelection&) = default;
    friend auto operator<=>(const ScheduleSelection&, const ScheduleSelection&) = default;
};

// Same fields as FreeChatSelection but a type of its own, so the compiler refuses a run where a
// free chat is expected.
struct RunSelection {
    std::string hostId;
    std::string sessionId;
    friend bool operator==(const RunSelection&, const RunSelection&) = default;
    friend auto operator<=>(const RunSelection&, const RunSelection&) = default;
};

// A schedule's runs split into the newest and the earlier ones, newest first.
struct FoldedRuns {
    // None after construction from an empty list, and then `earlier` is empty as well.
    std::optional<AgentSession> latest;
    std::vector<AgentSession> earlier;

    FoldedRuns() = default;
    // Nothing is sorted here: the front is taken as the newest, so the caller must pass the runs
    // newest first. Runs r3, r2, r1 give latest r3 and earlier r2, r1; a single run leaves
    // `earlier` empty.
    explicit FoldedRuns(const std::vector<AgentSession>& runs) {
        // front() and begin() + 1 are undefined on an empty vector, so a schedule that has not run
        // yet must leave here.
        if (runs.empty()) return;
        latest = runs.front();
        earlier.assign(runs.begin() + 1, runs.end());
    }
    // Leaves the newest run out: with r3 and r1 unread and r2 read, the result is 1.
    int unreadEarlierCount() const {
        int n = 0;
        for (const auto& r : earlier) n += r.unread ? 1 : 0;
        return n;
    }
};

struct ScheduleItem {
    HostModel* host = nullptr;
    Schedule schedule;

    std::string id() const { return host->id() + "/" + schedule.id; }
    ScheduleSelection selection() const { return {host->id(), schedule.id}; }
    // Not stored: foldedRuns() and runStates() each ask the host again. A caller that needs both
    // to agree should fetch the runs once and build both from that list.
    std::vector<AgentSession> runs() const { return host->runsOf(schedule.id); }
    FoldedRuns foldedRuns() const { return FoldedRuns(runs()); }
    int unreadRunCount() const { return host->unreadRunCount(schedule.id); }
    StateStack runStates() const { return stateStack(runs()); }
    // The host id comes from this item, so `run` has to be one of the same host's sessions.
    RunSelection selection(const AgentSession& run) const { return {host->id(), run.id}; }
};

// Where a chat belongs: in a workspace's tabs, or in the schedules section as a run.
struct ChatPlace {
    enum class Case : std::uint8_t { workspace, run };
    // Tells which of the two selections below counts; the other one stays default.
    Case kind = Case::workspace;
    WorkspaceSelection workspace; // for workspace
    RunSelection run;             // for run

    static ChatPlace inWorkspace(WorkspaceSelection w) { return {Case::workspace, std::move(w), {}}; }
    static ChatPlace asRun(RunSelection r) { return {Case::run, {}, std::move(r)}; }
    // Compares the unused selection too. Places built by the two functions above leave it empty
    // and so compare as expected; ids left over in it would make two equal places differ.
    friend bool operator==(const ChatPlace&, const ChatPlace&) = default;
};

// ---- mobile tabs ----

enum class MobileTab : std::uint8_t { workspaces, chats, inbox, schedules, dashboard, friends };
// Kept in step with the enum by hand: a tab missing here is skipped by whatever walks the array.
inline constexpr MobileTab allMobileTabs[] = {MobileTab::workspaces, MobileTab::chats, MobileTab::inbox,
                                              MobileTab::schedules, MobileTab::dashboard, MobileTab::friends};

struct MobileTabItem {
    MobileTab tab = MobileTab::workspaces;
    SectionBadge badge;
    StateStack states;
    // Covers badge and marks besides the tab, so an item whose badge alone changed is unequal to
    // its earlier self.
    friend bool operator==(const MobileTabItem&, const MobileTabItem&) = default;
};

} // namespace mgkit
