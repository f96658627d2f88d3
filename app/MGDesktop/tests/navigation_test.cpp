/*
 * Checks the back and forward history at two levels. The plain tests record entries straight into
 * a NavigationHistoryModel and compare its list and cursor. The AppFixture tests drive an
 * AppModel, whose selecting and showing calls record entries on their own, and read them back
 * through a NavigationHistoryController. What is stored and what can be reached are separate:
 * availability is judged when asked, so the entry of a removed workspace stays in the list and is
 * stepped over.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Navigation/NavigationHistoryController.hpp"
#include "app_fixture.hpp"
#include "mg_crypto/keys.hpp"

namespace mgdesktop::testing {
namespace {

// The host is fixed to "h", so two calls with equal arguments build equal entries. Without a tab
// the item stays nullopt, which is what the cases call the bare workspace.
NavigationEntry ws(const char* w, std::optional<WorkspaceTab> tab = std::nullopt) {
    NavigationEntry e{WorkspaceSelection{"h", w}, std::nullopt};
    if (tab) e.item = *tab;
    return e;
}
WorkspaceTab chat(const char* id) { return WorkspaceTab::session(id); }
const NavigationEntry inbox{InboxSection{}, std::nullopt};
const NavigationEntry friends{FriendsSection{}, std::nullopt};

// Each case: the entries recorded in order, then the expected entries and cursor.
TEST(NavigationHistoryModel, RecordsByTheRefinementRules) {
    struct Case {
        const char* name;
        std::vector<NavigationEntry> recorded;
        std::vector<NavigationEntry> entries;
        int index;
    };
    // An entry that only adds a tab to the current workspace replaces it: W, then W with T, leaves
    // one entry at index 0. The reverse order stores nothing, since bare W says less than what is
    // there. T1 and T2 are both specific, so the second appends and the cursor moves to 1.
    const Case cases[] = {
        {"first entry", {ws("W")}, {ws("W")}, 0},
        {"a tab refines the bare workspace in place", {ws("W"), ws("W", chat("T"))}, {ws("W", chat("T"))}, 0},
        {"the bare workspace after its tab changes nothing", {ws("W", chat("T")), ws("W")}, {ws("W", chat("T"))}, 0},
        {"another tab appends", {ws("W", chat("T1")), ws("W", chat("T2"))}, {ws("W", chat("T1")), ws("W", chat("T2"))}, 1},
        {"the same entry twice", {inbox, inbox}, {inbox}, 0},
        {"sections and workspaces", {ws("A"), inbox, ws("B"), friends}, {ws("A"), inbox, ws("B"), friends}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationHistoryModel h;
        for (const auto& e : c.recorded) h.record(e);
        EXPECT_EQ(h.entries(), c.entries);
        EXPECT_EQ(h.index(), c.index);
    }
}

TEST(NavigationHistoryModel, DropsForwardEntriesAndKeepsTheNewestHundred) {
    NavigationHistoryModel h;
    // An empty history has no current entry, so current() gives a null pointer that callers must
    // expect.
    EXPECT_EQ(h.current(), nullptr);
    auto all = [](const NavigationEntry&) { return true; };
    EXPECT_TRUE(h.backIndices(all).empty());
    for (const char* w : {"A", "B", "C", "D"}) h.record(ws(w));
    // Moving the cursor records nothing. With A, B, C, D and the cursor on 1, back holds 0 and
    // forward holds 2 and 3, nearest first.
    h.setIndex(1);
    EXPECT_EQ(h.backIndices(all), std::vector<int>{0});
    EXPECT_EQ(h.forwardIndices(all), (std::vector<int>{2, 3}));
    // Refining the current entry keeps what lies ahead of it.
    h.record(ws("B", chat("T")));
    EXPECT_EQ(h.entries().size(), 4u);
    // E is a new place, so C and D behind the cursor go and E lands at index 2. The refinement
    // just before replaced B in its slot and left all four entries.
    h.record(ws("E"));
    EXPECT_EQ(h.entries(), (std::vector<NavigationEntry>{ws("A"), ws("B", chat("T")), ws("E")}));
    EXPECT_EQ(h.index(), 2);

    NavigationHistoryModel full;
    // Records "0" to "100", one more than the limit. The oldest falls off the front, so "1"
    // becomes the first entry and the cursor ends on 99, still the newest.
    for (int i = 0; i < 101; ++i)
        full.record(NavigationEntry{WorkspaceSelection{"h", std::to_string(i)}, std::nullopt});
    EXPECT_EQ(full.entries().size(), 100u);
    EXPECT_EQ(full.index(), 99);
    EXPECT_EQ(std::get<WorkspaceSelection>(full.entries().front().section).workspaceId, "1");
}

TEST_F(AppFixture, SectionsAndTheSelectionStayExclusive) {
    struct Step {
        const char* name;
        std::function<void(AppModel&)> act;
        const char* route;
        bool hasSelection;
    };
    // The steps run in order on one app, each starting from what the last one left. The final two
    // rows show that a selection is kept even when it resolves to nothing: the route is "empty" as
    // in the first row, but hasSelection is true.
    const Step steps[] = {
        {"nothing yet", [](AppModel&) {}, "empty", false},
        {"a workspace", [](AppModel& a) { a.selectWorkspace("h", "A"); }, "workspace", true},
        {"the inbox", [](AppModel& a) { a.showInbox(); }, "inbox", false},
        {"schedules", [](AppModel& a) { a.showSchedules(); }, "schedules", false},
        {"chats", [](AppModel& a) { a.showChats(); }, "chats", false},
        {"friends", [](AppModel& a) { a.showFriends(); }, "friends", false},
        {"an unknown workspace", [](AppModel& a) { a.selectWorkspace("h", "nope"); }, "empty", true},
        {"an unknown host", [](AppModel& a) { a.selectWorkspace("x", "A"); }, "empty", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(*app_);
        EXPECT_EQ(app_->detailRoute().toStdString(), s.route);
        EXPECT_EQ(app_->selection().has_value(), s.hasSelection);
        // The bools add up as integers, so two sections shown at once would give 2.
        int flags = app_->showsFriends() + app_->showsSchedules() + app_->showsInbox() + app_->showsChats();
        EXPECT_LE(flags, 1);
        if (s.hasSelection) {
            EXPECT_EQ(flags, 0);
        }
    }
    EXPECT_EQ(app_->lastSelection(), (WorkspaceSelection{"x", "A"}));
}

TEST_F(AppFixture, AnEqualSelectionNotifiesNobodyButStillHidesTheSection) {
    app_->selectWorkspace("h", "A");
    int notified = 0;
    QObject::connect(app_.get(), &AppModel::selectionChanged, [&] { ++notified; });
    app_->selectWorkspace("h", "A");
    EXPECT_EQ(notified, 0);
    // Showing a section clears the selection, which counts as one change, while lastSelection
    // still remembers A.
    app_->showInbox();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(app_->lastSelection(), sel("A"));
    app_->selectWorkspace("h", "B");
    EXPECT_FALSE(app_->showsInbox());
}

TEST_F(AppFixture, BackAndForwardWalkWhatWasShownAndSkipWhatIsGone) {
    app_->selectWorkspace("h", "A");
    app_->showInbox();
    app_->selectWorkspace("h", "B");
    app_->open(sel("B"), WorkspaceTab{WorkspaceTab::Kind::panel, "changes"});
    app_->showChats();
    app_->setSelectedFreeChat(FreeChatSelection{"h", "F"});
    NavigationHistoryController nav(*app_);
    // Six calls leave four entries: the panel refines the entry of B and the free chat refines the
    // bare Chats entry.
    ASSERT_EQ(app_->history().entries().size(), 4u);
    EXPECT_EQ(nav.title(0), "main");
    EXPECT_EQ(nav.title(1), "Inbox");
    EXPECT_EQ(nav.title(2), "feature \u203a Changes");
    EXPECT_EQ(nav.title(3), "Chats \u203a Loose chat");
    EXPECT_FALSE(app_->canGoForward());

    app_->goBack();
    EXPECT_EQ(app_->selection(), sel("B"));
    EXPECT_EQ(app_->history().index(), 2);
    app_->goBack();
    EXPECT_TRUE(app_->showsInbox());
    app_->goForward();
    EXPECT_EQ(app_->selection(), sel("B"));
    EXPECT_EQ(app_->history().entries().size(), 4u); // moving records nothing
    app_->goForward();
    EXPECT_TRUE(app_->showsChats());
    EXPECT_EQ(app_->selectedFreeChat(), (FreeChatSelection{"h", "F"}));

    // Workspace B is removed: Back skips its entry and the inbox comes next.
    removeWorkspace("B");
    // The cursor is on 3 and entry 2 belongs to B, so the reachable indices are 1 and 0, nearest
    // first.
    EXPECT_EQ(nav.indices(NavigationDirection::back), (std::vector<int>{1, 0}));
    app_->goBack();
    EXPECT_TRUE(app_->showsInbox());
    removeWorkspace("A");
    // Entry 0 still lies behind the cursor, but its workspace is gone, so there is nowhere to go
    // back to.
    EXPECT_FALSE(app_->canGoBack());
    // A new entry after going back drops what lay ahead.
    app_->showFriends();
    // The cursor was on the inbox at 1, so Friends replaces everything after it. The entry of the
    // removed A still counts towards the three.
    EXPECT_EQ(app_->history().entries().size(), 3u);
    EXPECT_EQ(nav.title(2), "Friends");
}

TEST_F(AppFixture, TabEntriesNeedTheirChatButBuiltInPanelsAlwaysExist) {
    NavigationHistoryController nav(*app_);
    struct Case {
        const char* name;
        NavigationEntry entry;
        bool available;
        const char* title;
    };
    // Availability and title are independent. A missing chat or message leaves an empty name after
    // the separator, and an unknown workspace gives no title at all. Chat S has a title but
    // belongs to a workspace, so it is not available as a free chat.
    const Case cases[] = {
        {"bare workspace", {sel("A"), std::nullopt}, true, "main"},
        {"workspace without a branch", {sel("C"), std::nullopt}, true, "C-tree"},
        {"chat tab", {sel("A"), WorkspaceTab::session("S")}, true, "main \u203a Fix the build"},
        {"deleted chat", {sel("A"), WorkspaceTab::session("gone")}, false, "main \u203a "},
        {"built-in panel", {sel("C"), WorkspaceTab{WorkspaceTab::Kind::panel, "files"}}, true, "C-tree \u203a Files"},
        {"unknown workspace", {sel("Z"), std::nullopt}, false, ""},
        {"free chat", {ChatsSection{}, FreeChatSelection{"h", "F"}}, true, "Chats \u203a Loose chat"},
        {"a workspace chat is no free chat", {ChatsSection{}, FreeChatSelection{"h", "S"}}, false, "Chats \u203a Fix the build"},
        {"unknown message", {InboxSection{}, InboxSelection{"h", "m"}}, false, "Inbox \u203a "},
        {"schedules", {SchedulesSection{}, std::nullopt}, true, "Schedules"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nav.isAvailable(c.entry), c.available);
        // title() takes an index, so the entry must be recorded first; recording does not check
        // availability. Row order matters here: a bare workspace right after a tab of the same
        // workspace would store nothing, and the title read would be the tab's.
        app_->history().record(c.entry);
        EXPECT_EQ(nav.title(app_->history().index()).toStdString(), c.title);
    }
}

} // namespace
} // namespace mgdesktop::testing
