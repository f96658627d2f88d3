// The chats section: its rows and detail over a host snapshot, the controller's choice of host
// and its actions (selection cleared before sending, failures reaching the action error), the
// view over the built-in sample, and archive and move against the real mgd.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>

#include <QColor>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/Chats/FreeChatsController.hpp"
#include "MGDesktop/Chats/FreeChatsModel.hpp"
#include "MGDesktop/Chats/FreeChatsSection.hpp"
#include "MGDesktop/Panels/PanelLinks.hpp"
#include "MGDesktop/Workspace/ArchivedChatsText.hpp"
#include "MGKit/Records/StateIcon.hpp"
#include "MGKit/Samples/SampleData.hpp"
#include "app_fixture.hpp"
#include "desktop_support.hpp"
#include "git_support.hpp"
#include "host_model_support.hpp"
#include "menu_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

// Adds a working chat W, an archived chat O and a terminal 4 to the base snapshot, none of them in
// a workspace. Tests reach sessions by position, so the order matters: F is at index 1, W at index
// 2 and O last. A session added to the snapshot before these would shift them.
struct FreeChats : AppFixture {
    FreeChatsSection section;
    FreeChats() {
        mgkit::AgentSession busy;
        busy.id = "W";
        busy.title = "Busy chat";
        busy.activity = mgkit::AgentActivity::Working;
        busy.unread = true;
        // A later time than that of the loose chat F, so W is listed above it.
        busy.createdAt = 10;
        snapshot_.sessions.push_back(busy);
        mgkit::AgentSession old;
        old.id = "O";
        old.title = "Old chat";
        old.archived = true;
        snapshot_.sessions.push_back(old);
        mgkit::TerminalInfo t;
        t.id = 4;
        t.title = "shell";
        snapshot_.terminals.push_back(t);
        // The snapshot reaches the host before the section gets the app, so the section starts
        // with these rows in place.
        apply();
        section.setAppModel(app_.get());
    }
    // Reads one role down the whole list, headers and dividers included, so positions in the
    // result are row numbers.
    QStringList column(const char* role) const {
        QStringList out;
        for (int i = 0; i < section.rows()->count(); ++i) out << section.rows()->value(i, role).toString();
        return out;
    }
    // Ids are "host/session" for a chat, "host/terminal-4" for a terminal and "header:terminals"
    // for the heading. The result is -1 when no row has the id.
    int rowOf(const char* id) const { return section.rows()->indexOf(id); }
};

TEST_F(FreeChats, ListsTerminalsThenChatsNewestFirstThenTheArchived) {
    EXPECT_EQ(column("kind"), (QStringList{"header", "terminal", "divider", "chat", "chat"}));
    EXPECT_EQ(column("title")[0], "Terminals");
    EXPECT_EQ(column("title")[3], "Busy chat");
    EXPECT_EQ(column("title")[4], "Loose chat");
    // The archived ones are the archived chats button's.
    ASSERT_EQ(section.archivedCount(), 1);
    EXPECT_EQ(section.archivedTitle(), "Archived (1)");
    EXPECT_EQ(section.archived()->value(0, "sessionId").toString(), "h/O");
    EXPECT_EQ(section.archived()->value(0, "title").toString(), "Old chat");
    // The chat has no row in the main list, yet it can be opened and fills the detail like any
    // other.
    section.openArchived("h/O");
    ASSERT_TRUE(app_->selectedFreeChat());
    EXPECT_EQ(app_->selectedFreeChat()->sessionId, "O");
    EXPECT_EQ(section.detailKind(), "chat");
    section.openArchived("h/nope");
    EXPECT_EQ(app_->selectedFreeChat()->sessionId, "O") << "an id that names no archived chat changes nothing";
    app_->setSelectedFreeChat(std::nullopt);
    // One host: no host names in the rows.
    EXPECT_FALSE(column("detail")[3].contains(QStringLiteral("\u00b7")));
    EXPECT_FALSE(section.isEmpty());
    EXPECT_EQ(section.detailKind(), "empty");

    // The workspace chat never shows; a chat moved into a workspace leaves the list in place.
    QSignalSpy reset(section.rows(), &QAbstractItemModel::modelReset);
    // Index 1 is chat F. With a workspace it is no longer a free chat, so its row must go. The row
    // is taken out singly: a model reset would make the view build its rows again and lose its
    // place.
    snapshot_.sessions[1].workspaceId = "A";
    apply();
    EXPECT_EQ(rowOf("h/F"), -1);
    EXPECT_EQ(reset.count(), 0);
}

// A chat row draws its state icon stack as the sidebar does, at 16 and in the sidebar's colours;
// a terminal row its tab icon, and its menu's "Close Terminal" is destructive.
TEST_F(FreeChats, RowsDrawTheChatsStateStackAndTheTerminalsTabIcon) {
    // The working turn with a subagent gives "doing" and the background task gives "monitoring".
    // The chat thus has two states, which is how its row is told from the others in the window
    // below.
    for (auto& c : snapshot_.sessions)
        if (c.id == "W") {
            c.runningSubagents.push_back({"sub", "Explore"});
            c.backgroundTasks.push_back(mgkit::AgentBackgroundTask{"task", "Build", "shell", "npm run build", std::nullopt, std::nullopt, 0, std::nullopt});
        }
    snapshot_.terminals[0].running = true;
    apply();
    EXPECT_EQ(section.rows()->value(rowOf("h/W"), "stateIcons").toStringList(), (QStringList{"doing", "monitoring"}));
    EXPECT_FALSE(section.rows()->value(rowOf("h/W"), "statesLabel").toString().isEmpty());
    EXPECT_EQ(section.rows()->value(rowOf("h/terminal-4"), "terminalIcon").toInt(), 3);

    QQmlApplicationEngine engine;
    prepareEngine(engine);
    // Chosen before the window loads, so that it opens on the chats and the rows get built.
    app_->showChats();
    engine.setInitialProperties({{"appModel", QVariant::fromValue(app_.get())}});
    engine.load(mainWindowUrl());
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Searches the tree of visual children depth first, since items a view creates are found there
    // by their visual parent. A child that fits is returned before its own children are looked at.
    // The test in `fits` tells apart rows that share one object name. It is a std::function so
    // that the lambda can call itself.
    const std::function<QQuickItem*(QQuickItem*, const QString&, const std::function<bool(QQuickItem*)>&)> named =
        [&](QQuickItem* under, const QString& name, const std::function<bool(QQuickItem*)>& fits) -> QQuickItem* {
        for (auto* child : under->childItems()) {
            if (child->objectName() == name && fits(child)) return child;
            if (auto* found = named(child, name, fits)) return found;
        }
        return nullptr;
    };
    QQuickItem* stack = nullptr;
    // The search is repeated each round, because rows are created after the window shows and an
    // item found early may be replaced.
    ASSERT_TRUE(spinUntil([&] {
        stack = named(window->contentItem(), "free-chat-row-states", [](QQuickItem* i) { return i->property("states").toStringList().size() == 2; });
        return stack && stack->isVisible();
    }, 10s));
    EXPECT_EQ(stack->property("glyphSize").toReal(), 16);
    auto* icon = named(stack, "free-chat-row-states-icon", [](QQuickItem*) { return true; });
    ASSERT_NE(icon, nullptr);
    // Which of the two states is drawn at this moment is not fixed, so the expected colour is
    // worked out from the one shown. No events are processed between this read and the colour
    // check, so both belong to the same state.
    const auto shownState = stack->property("shownState").toString().toStdString();
    const auto state = mgkit::stateIconNamed(shownState);
    ASSERT_TRUE(state) << shownState;
    const auto rgb = mgkit::rgb(mgkit::color(*state), stack->property("dark").toBool());
    ASSERT_TRUE(rgb);
    // Both sides go through rgb(), which reports a colour as opaque, so the icon's transparency is
    // not compared.
    EXPECT_EQ(icon->property("color").value<QColor>().rgb(), QColor::fromRgb(QRgb(0xff000000u | *rgb)).rgb()) << shownState;
    EXPECT_EQ(icon->property("size").toReal(), 16);

    QQuickItem* terminalIcon = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        terminalIcon = named(window->contentItem(), "free-terminal-row-icon", [](QQuickItem* i) { return i->isVisible(); });
        return terminalIcon != nullptr;
    }, 10s));
    EXPECT_EQ(terminalIcon->property("kind").toInt(), 3);
    // Looked for inside the terminal's icon, so a mark drawn elsewhere in the window does not
    // count.
    auto* working = named(terminalIcon, "terminal-tab-state", [](QQuickItem* i) { return i->isVisible(); });
    EXPECT_NE(working, nullptr) << "a running terminal draws the working mark";
    auto* terminalRow = named(window->contentItem(), "free-terminal-row", [](QQuickItem* i) { return i->isVisible(); });
    ASSERT_NE(terminalRow, nullptr);
    EXPECT_EQ(drawnMenu(terminalRow, [&] {
        // The mouse event takes window coordinates, so the middle of the row is mapped to the
        // scene first.
        QTest::mouseClick(window, Qt::RightButton, {}, terminalRow->mapToScene(QPointF(terminalRow->width() / 2, terminalRow->height() / 2)).toPoint());
    }, "free-terminal-menu.png"),
              QStringList{"Close Terminal xmark destructive"});
}

// A row's "Today at …" is drawn again each minute, so after midnight it reads "Yesterday at …".
TEST_F(FreeChats, RowTimesAreRedrawnAtTheMinute) {
    // A fixed zone keeps the expected texts and the moment of midnight the same on whatever
    // machine runs the test.
    const QTimeZone zone("Europe/Berlin");
    // Half a minute before midnight, so the next full minute is 30 seconds away. The section reads
    // this variable through the lambda below; the clock that fires its timers is separate, and the
    // test has to move both.
    QDateTime now(QDate(2026, 3, 11), QTime(23, 59, 30), zone);
    mgkit::ManualClock clock;
    for (auto& c : snapshot_.sessions)
        if (c.id == "W") c.createdAt = QDateTime(QDate(2026, 3, 11), QTime(21, 15), zone).toMSecsSinceEpoch();
    apply();
    section.setTimeSource([&] { return now; }, zone, clock);
    const auto detail = [&] { return section.rows()->value(rowOf("h/W"), "detail").toString(); };
    EXPECT_EQ(detail(), "Today at 21:15");
    now = QDateTime(QDate(2026, 3, 12), QTime(0, 0, 5), zone);
    // The time source already says 00:00:05, but 29 of the 30 seconds have passed on the clock, so
    // the old text must stand. The next 1000 ms complete the 30 and the row is written anew.
    clock.advance(std::chrono::milliseconds(29000));
    EXPECT_EQ(detail(), "Today at 21:15"); // not yet the minute
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(detail(), "Yesterday at 21:15");
}

// The rows are kept from one change to the next, a chat's row made again only when it changed:
// after each change of a table of them, over two hosts, they are the rows a new list makes.
TEST_F(FreeChats, RowsKeptAcrossChangesAreTheRowsOfANewList) {
    const QTimeZone zone("Europe/Berlin");
    QDateTime now(QDate(2026, 3, 11), QTime(12, 0), zone);
    mgkit::ManualClock clock;
    // Set before the second host is added and shared with each fresh list below, so both lists
    // write their times from the same moment.
    section.setTimeSource([&] { return now; }, zone, clock);
    mgkit::HostRecord r;
    r.id = "g";
    r.name = "Other";
    r.endpoints = {QUrl("ws://127.0.0.1:1")};
    auto* other = app_->hosts()->add(r, false, false);
    mgkit::HostSnapshot second;
    second.info.hostName = "Other";
    const auto today = QDateTime(QDate(2026, 3, 11), QTime(9, 30), zone).toMSecsSinceEpoch();
    // G2's time of 10 equals that of W on the other host, so the comparison also covers how two
    // chats of the same age are ordered.
    for (auto [id, created] : {std::pair{"G1", today}, {"G2", std::int64_t(10)}}) {
        mgkit::AgentSession c;
        c.id = id;
        c.title = std::string("Other ") + id;
        c.createdAt = created;
        second.sessions.push_back(c);
    }
    other->restore(second, mgkit::ConnectionState::connected());
    // Edits the chat the host holds, or starts an empty one when the id is new, and sends it as a
    // single event. That takes the path of a small change, where restoring a snapshot would
    // replace the host's whole state.
    auto changed = [](mgkit::HostModel* h, const std::string& id, const std::function<void(mgkit::AgentSession&)>& edit) {
        mgkit::AgentSession c;
        c.id = id;
        if (auto held = h->sessions().find(id); held != h->sessions().end()) c = held->second;
        edit(c);
        h->apply(mgkit::HostEvent{"sessionChanged",
                                  mg_proto::messages::Event{mg_proto::messages::events::SessionChanged{c}}, std::nullopt});
    };
    auto removed = [](mgkit::HostModel* h, const std::string& id) {
        h->apply(mgkit::HostEvent{"sessionRemoved",
                                  mg_proto::messages::Event{mg_proto::messages::events::SessionRemoved{id}}, std::nullopt});
    };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The steps run in order on the same section and build on each other: N is added by the
    // second, asks for input in a later one and then moves into a workspace. Removing or
    // reordering a step changes what the later ones test.
    const Step steps[] = {
        {"a second host", [] {}},
        {"a new chat", [&] { changed(host_, "N", [&](auto& c) { c.title = "New"; c.createdAt = today + 1; }); }},
        {"made unread", [&] { changed(other, "G2", [](auto& c) { c.unread = true; }); }},
        {"working", [&] { changed(host_, "F", [](auto& c) { c.activity = mgkit::AgentActivity::Working; }); }},
        {"asking", [&] { changed(host_, "N", [](auto& c) { c.activity = mgkit::AgentActivity::NeedsInput; }); }},
        {"renamed", [&] { changed(other, "G1", [](auto& c) { c.title = "Renamed"; }); }},
        {"its time moved", [&] { changed(other, "G2", [&](auto& c) { c.createdAt = today + 5; }); }},
        {"selected", [&] { section.open(rowOf("g/G1")); }},
        {"another selected", [&] { section.open(rowOf("h/F")); }},
        {"archived", [&] { changed(host_, "W", [](auto& c) { c.archived = true; }); }},
        {"unarchived", [&] { changed(host_, "W", [](auto& c) { c.archived = false; }); }},
        {"moved into a workspace", [&] { changed(host_, "N", [](auto& c) { c.workspaceId = "A"; }); }},
        {"moved out of one", [&] { changed(host_, "S", [](auto& c) { c.workspaceId.reset(); }); }},
        {"removed", [&] { removed(other, "G1"); }},
        {"one chat in another's place", [&] {
             // Where the host's table frees one record and makes the next, the new one may take
             // the old one's memory and its place in the list.
             second.sessions.back().id = "G3";
             second.sessions.back().title = "Other G3";
             other->restore(second, mgkit::ConnectionState::connected());
         }},
        {"a host renamed", [&] {
             second.info.hostName = "Elsewhere";
             // The first session is G1, so after this step the second host is left with G3 alone.
             second.sessions.erase(second.sessions.begin());
             other->restore(second, mgkit::ConnectionState::connected());
         }},
        {"the next day", [&] {
             // Both the time and the clock move: 60 seconds is enough to pass a full minute, and
             // the chats dated the 11th change from today to yesterday.
             now = QDateTime(QDate(2026, 3, 12), QTime(0, 0, 30), zone);
             clock.advance(std::chrono::milliseconds(60000));
         }},
        {"a whole snapshot", [&] {
             // The last session is the archived chat O. The snapshot was never given the events
             // above, so applying it replaces what they did on this host, N included.
             snapshot_.sessions.pop_back();
             apply();
         }},
    };
    for (const auto& step : steps) {
        step.act();
        // A section built from nothing after each step is the measure: whatever the kept list
        // failed to update shows as a difference in some role.
        FreeChatsSection fresh;
        fresh.setTimeSource([&] { return now; }, zone, clock);
        fresh.setAppModel(app_.get());
        const auto* kept = section.rows();
        const auto* made = fresh.rows();
        // Stops the test when the counts differ, since comparing row by row would then read past
        // the end of one list or line up different chats.
        ASSERT_EQ(kept->count(), made->count()) << step.name;
        for (int i = 0; i < made->count(); ++i)
            for (const auto& role : made->roles())
                EXPECT_EQ(kept->value(i, role), made->value(i, role)) << step.name << ", row " << i << ", " << qPrintable(role);
    }
    // The rows name the hosts, and the renamed one by its new name.
    EXPECT_TRUE(section.rows()->value(rowOf("g/G3"), "detail").toString().endsWith("Elsewhere"));
}

// A chat's row is made from its chat when the view first reads it: one changed before that reads
// as it is now, and says nothing of the change, as nothing showed it; a row read before tells the
// roles its chat's change touched, and a new selection its mark.
TEST_F(FreeChats, ARowReadsItsChatAsItIsWhenFirstReadAndTellsOnlyChangesOfARowRead) {
    // Works on a chat the host already has; at() throws for an unknown id, so the two new chats
    // below are sent directly.
    auto changed = [&](const std::string& id, const std::function<void(mgkit::AgentSession&)>& edit) {
        auto c = host_->sessions().at(id);
        edit(c);
        host_->apply(mgkit::HostEvent{"sessionChanged",
                                      mg_proto::messages::Event{mg_proto::messages::events::SessionChanged{c}}, std::nullopt});
    };
    // Times 20 and 30 place both chats above W, which has 10. Nothing may read their rows before
    // the first check: a call to column() here would count as a read, and the changes that follow
    // would then be told.
    for (auto [id, created] : {std::pair{"A1", 20}, {"A2", 30}}) {
        mgkit::AgentSession c;
        c.id = id;
        c.title = std::string("Chat ") + id;
        c.createdAt = created;
        host_->apply(mgkit::HostEvent{"sessionChanged",
                                      mg_proto::messages::Event{mg_proto::messages::events::SessionChanged{c}}, std::nullopt});
    }
    QSignalSpy told(section.rows(), &QAbstractItemModel::dataChanged);
    // Turns the signals gathered so far into sorted "chat:role" texts and empties the spy, so each
    // call reports what came since the last one. The model's roles are numbered from Qt::UserRole
    // + 1, so that number maps to index 0 of roles().
    auto toldOf = [&] {
        QStringList out;
        for (const auto& args : told) {
            const auto row = args.at(0).value<QModelIndex>().row();
            for (int role : args.at(2).value<QList<int>>())
                out << section.rows()->value(row, "sessionId").toString() + ":" + section.rows()->roles().value(role - Qt::UserRole - 1);
        }
        told.clear();
        out.sort();
        return out;
    };
    // The check for an empty list is needed because all_of holds for a list with nothing in it,
    // and a change that told nothing would pass.
    auto onlyOf = [](const QStringList& told, const QString& chat) {
        return !told.isEmpty() && std::all_of(told.begin(), told.end(), [&](const QString& t) { return t.startsWith(chat + ":"); });
    };
    const auto* rows = section.rows();
    // Never read: changed twice, then read as it is.
    changed("A1", [](auto& c) { c.title = "Renamed once"; });
    changed("A1", [](auto& c) { c.title = "Renamed twice"; c.activity = mgkit::AgentActivity::NeedsInput; });
    // Both changes went by in silence, as no one had read the row; the read below finds the
    // outcome of the second.
    EXPECT_EQ(toldOf(), QStringList());
    EXPECT_EQ(rows->value(rowOf("h/A1"), "title").toString(), "Renamed twice");
    EXPECT_EQ(rows->value(rowOf("h/A1"), "stateIcons").toStringList(), QStringList{"needsInput"});
    // Read, then changed: its roles are told.
    EXPECT_EQ(rows->get(rowOf("h/A2")).value("title").toString(), "Chat A2");
    changed("A2", [](auto& c) { c.unread = true; });
    auto heard = toldOf();
    EXPECT_TRUE(onlyOf(heard, "A2") && heard.contains("A2:unread")) << heard.join(", ").toStdString();
    // Roles are compared one by one: a new unread mark must not announce the title, or the view
    // would update parts that did not change.
    EXPECT_FALSE(heard.contains("A2:title"));
    EXPECT_TRUE(rows->value(rowOf("h/A2"), "unread").toBool());
    changed("A2", [](auto& c) { c.activity = mgkit::AgentActivity::Working; });
    heard = toldOf();
    EXPECT_TRUE(onlyOf(heard, "A2") && heard.contains("A2:stateIcons")) << heard.join(", ").toStdString();
    // Selected, and the selection moved on: each read row tells its mark.
    section.open(rowOf("h/A1"));
    // A1 was read above, so it tells its new mark, and that is the sole role that changed.
    EXPECT_EQ(toldOf(), QStringList{"A1:selected"});
    section.open(rowOf("h/A2"));
    // One selection touches two rows: A1 loses its mark and A2 gains it, and both have been read.
    EXPECT_EQ(toldOf(), (QStringList{"A1:selected", "A2:selected"}));
    EXPECT_FALSE(rows->value(rowOf("h/A1"), "selected").toBool());
    EXPECT_TRUE(rows->value(rowOf("h/A2"), "selected").toBool());
    // The same list again tells nothing.
    app_->routeChanged();
    EXPECT_EQ(toldOf(), QStringList());
    // The first three rows are the heading, the terminal and the divider, which belong to no chat.
    // Then come the chats, newest first: 30, 20, 10 and last F.
    EXPECT_EQ(column("sessionId"), (QStringList{"", "", "", "A2", "A1", "W", "F"}));
}

// The archived chats list takes its rows' height, within the window's room less the popover's
// title, hint and padding; before the room is measured, the rows' height.
TEST(ArchivedChatsList, TakesItsRowsHeightWithinTheRoomOfTheWindow) {
    // Infinite room never limits the height, so the rows alone decide it until the window is
    // measured.
    const double unmeasured = std::numeric_limits<double>::infinity();
    // The heights follow 30 a row less 2: three rows give 88 and twenty give 598, while no rows
    // give 0 and not -2. The room loses 100 to the rest of the popover, so 400 leaves 300 for
    // twenty rows. A room of 50 would leave less than nothing and gives 0.
    struct Case {
        int count;
        double room, height;
    } cases[] = {{0, unmeasured, 0}, {3, unmeasured, 88}, {3, 1000, 88}, {20, 400, 300}, {20, 1000, 598}, {5, 50, 0}};
    for (const auto& c : cases) EXPECT_EQ(ArchivedChatsText::listHeight(c.count, c.room), c.height) << c.count << " in " << c.room;
}

TEST_F(FreeChats, SelectingAChatOrATerminalClearsTheOtherAndFillsTheDetail) {
    // Opening a row also switches the app to the chats section, which the test has not done
    // itself.
    section.open(rowOf("h/F"));
    EXPECT_TRUE(app_->showsChats());
    EXPECT_EQ(section.detailKind(), "chat");
    EXPECT_EQ(section.detailTitle(), "Loose chat");
    EXPECT_FALSE(section.detailSubtitle().isEmpty());
    EXPECT_EQ(section.detailSessionId(), "F");
    EXPECT_TRUE(section.detailMovable());
    EXPECT_EQ(section.moveHelp(), mgkit::FreeChatText::moveHint);
    EXPECT_TRUE(section.rows()->value(rowOf("h/F"), "selected").toBool());

    section.open(rowOf("h/terminal-4"));
    // A chat and a terminal are held as separate selections, so opening one has to clear the
    // other, or the detail would have two things to show.
    EXPECT_FALSE(app_->selectedFreeChat());
    EXPECT_EQ(section.detailKind(), "terminal");
    EXPECT_EQ(section.detailTerminalId(), 4);
    EXPECT_FALSE(section.rows()->value(rowOf("h/F"), "selected").toBool());
    EXPECT_TRUE(section.rows()->value(rowOf("h/terminal-4"), "selected").toBool());

    // A busy chat cannot move, from the detail nor from its menu.
    section.open(rowOf("h/W"));
    EXPECT_FALSE(app_->selectedFreeTerminal());
    // The number -1 says that the detail shows no terminal, as 0 could be taken for an id.
    EXPECT_EQ(section.detailTerminalId(), -1);
    EXPECT_FALSE(section.detailMovable());
    EXPECT_EQ(section.moveHelp(), "Stop the chat before moving it.");
    // The refusal is in the action as well as in the disabled button: called directly for a busy
    // chat, it opens no sheet.
    section.moveShown();
    EXPECT_FALSE(app_->freeChats()->sheet());
    const auto menu = section.menu(rowOf("h/W"));
    // Move, divider, archive. Being busy disables the move alone; archiving stays on offer.
    ASSERT_EQ(menu.size(), 3);
    EXPECT_FALSE(menu[0].toMap()["enabled"].toBool());
    EXPECT_TRUE(menu[1].toMap()["separator"].toBool());
    EXPECT_TRUE(menu[2].toMap()["enabled"].toBool());

    // The gone item shows the empty state; the selection stays.
    snapshot_.sessions.erase(snapshot_.sessions.begin() + 2);
    apply();
    EXPECT_EQ(section.detailKind(), "empty");
    EXPECT_TRUE(app_->selectedFreeChat());
}

TEST_F(FreeChats, AChatWithATerminalOrAPanelGetsTabsThatChooseWhatTheDetailShows) {
    section.open(rowOf("h/F"));
    EXPECT_FALSE(section.detailShowsTabs());
    EXPECT_EQ(section.detailTab(), "session:F");

    mgkit::TerminalInfo driven;
    driven.id = 7;
    driven.title = "build";
    // This ties the terminal to chat F. The fixture's terminal 4 has no such tie, which is why its
    // tab is refused further down.
    driven.drivenBy = "F";
    snapshot_.terminals.push_back(driven);
    mgkit::AgentPanel panel;
    panel.id = "P";
    panel.title = "Plan";
    // The scope does for the panel what drivenBy does for the terminal: it names the chat whose
    // tabs include it.
    panel.scope = mg_proto::panel::ChatScope{"F"};
    panel.body = mg_proto::panel::PanelNode{mg_proto::panel::PanelNode::Divider{}};
    snapshot_.panels.push_back(panel);
    apply();
    EXPECT_TRUE(section.detailShowsTabs());
    // New tabs make the bar appear but do not take over; the chat's own tab stays chosen.
    EXPECT_EQ(section.detailTab(), "session:F");
    EXPECT_EQ(section.detailTabTerminalId(), -1);
    EXPECT_EQ(section.detailPanelId(), "");

    // A tab is named by its kind and id. At most one of terminal id and panel id is filled for the
    // chosen tab, so choosing the panel next sets the terminal id back to -1.
    section.setDetailTab("terminal:7");
    EXPECT_EQ(section.detailTabTerminalId(), 7);
    section.setDetailTab("agentPanel:P");
    EXPECT_EQ(section.detailTabTerminalId(), -1);
    EXPECT_EQ(section.detailPanelId(), "P");
    // Tabs that are not the chat's show the chat.
    section.setDetailTab("terminal:4");
    // Terminal 4 exists on the host but is not driven by this chat, and being on the host is not
    // enough.
    EXPECT_EQ(section.detailTabTerminalId(), -1);
    section.setDetailTab("agentPanel:gone");
    EXPECT_EQ(section.detailPanelId(), "");

    // Another chat starts on its own tab; the chosen tab is the chat's it was chosen for.
    section.setDetailTab("terminal:7");
    section.open(rowOf("h/W"));
    EXPECT_EQ(section.detailTab(), "session:W");
    EXPECT_EQ(section.detailTabTerminalId(), -1);
}

TEST_F(FreeChats, MenusOfferWhatEachRowTakes) {
    // The heading is a row like the others and can be asked for its menu, so it has to answer with
    // no entries.
    struct Case {
        const char* row;
        QStringList actions;
    } cases[] = {{"h/F", {"move", "-", "archive"}}, {"h/terminal-4", {"close"}}, {"header:terminals", {}}};
    for (const auto& c : cases) {
        QStringList actions;
        // A divider reads "-".
        for (const auto& e : section.menu(rowOf(c.row)))
            actions << (e.toMap()["separator"].toBool() ? QStringLiteral("-") : e.toMap()["action"].toString());
        EXPECT_EQ(actions, c.actions) << c.row;
    }
    // The chat's entries are the ones its search result offers, with their symbols.
    QStringList drawn;
    // The divider has neither title nor symbol, so joined it reads as the single space expected in
    // the middle.
    for (const auto& e : section.menu(rowOf("h/F")))
        drawn << e.toMap()["title"].toString() + " " + e.toMap()["symbol"].toString();
    EXPECT_EQ(drawn, (QStringList{QString(mgkit::FreeChatText::moveToWorkspace) + " arrow.up.forward.square", " ",
                                  QString(mgkit::FreeChatText::archive) + " archivebox"}));
    // Choosing the move just opens its sheet for this chat; the request goes to the host from
    // there.
    section.choose(rowOf("h/F"), "move");
    ASSERT_TRUE(app_->freeChats()->sheet());
    EXPECT_EQ(*app_->freeChats()->sheet(), FreeChatSheet::moveSheet({"h", "F"}));
}

// At the window's least size a busy chat's header reads its hint whole beside the move button;
// a long title gives way instead.
TEST_F(FreeChats, TheBusyHintReadsWholeInTheSmallestWindow) {
    // W is working, so the header has to fit the hint, the button and this title side by side; the
    // title is long enough that something must give way.
    for (auto& s : snapshot_.sessions)
        if (s.id == "W") s.title = std::string(12, ' ') + "A very long title for a busy chat that goes on and on";
    apply();
    app_->showChats();
    app_->setSelectedFreeChat(FreeChatSelection{"h", "W"});
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.setInitialProperties({{"appModel", QVariant::fromValue(app_.get())}});
    engine.load(mainWindowUrl());
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    window->resize(1009, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The window system or the window's own limits may refuse a size. At another width the
    // measurements below would say nothing, so the test stops here.
    ASSERT_EQ(window->width(), 1009);
    QQuickItem *hint = nullptr, *move = nullptr, *title = nullptr;
    // Once the header's row has placed its parts at this width.
    ASSERT_TRUE(spinUntil([&] {
        // The parts exist before they are laid out and can overlap until then. Waiting for the
        // hint to end left of the button means the positions read below are the final ones.
        hint = qobject_cast<QQuickItem*>(findIn(engine, "free-chat-busy"));
        move = qobject_cast<QQuickItem*>(findIn(engine, "move-free-chat"));
        title = qobject_cast<QQuickItem*>(findIn(engine, "free-chat-title"));
        return hint && move && title && hint->isVisible() && hint->width() > 0 && move->width() > 0 &&
               hint->mapToScene({hint->width(), 0}).x() <= move->mapToScene({0, 0}).x();
    }, 10s));
    EXPECT_EQ(hint->property("text").toString(), "Stop the chat before moving it.");
    EXPECT_FALSE(hint->property("truncated").toBool());
    // The hint may wrap onto a second line, so long as none of it is cut off.
    EXPECT_LE(hint->property("lineCount").toInt(), 2);
    EXPECT_LE(move->mapToScene({move->width(), 0}).x(), window->width());
    // The button keeps the width its content asks for. The half pixel, here and for the title,
    // allows for rounding in the layout.
    EXPECT_GE(move->width(), move->property("implicitWidth").toDouble() - 0.5);
    // The title gives way, but some of it still reads.
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_GE(title->width(), 80 - 0.5);
    // Read together with the checks above, the order from left to right is title, hint, button,
    // with no overlap and nothing past the window's edge.
    EXPECT_LE(title->mapToScene({title->width(), 0}).x(), hint->mapToScene({0, 0}).x());
}

TEST_F(FreeChats, ActionsClearTheirOwnSelectionFirstAndReportTheFailure) {
    // The snapshot host has no connection: every request fails.
    app_->setSelectedFreeChat(FreeChatSelection{"h", "F"});
    // Archives a chat other than the one selected, to show that the clearing depends on which chat
    // is meant.
    section.archive(rowOf("h/W"));
    EXPECT_TRUE(app_->selectedFreeChat()); // another chat: the selection stays
    // The call returns before the request has failed, so its error has to be awaited.
    EXPECT_TRUE(spinUntil([&] { return !app_->freeChats()->actionError().isEmpty(); }, 5s));
    // Cleared so that the next wait sees a new failure and not this one.
    app_->freeChats()->setActionError({});

    section.archive(rowOf("h/F"));
    // Checked with no wait in between: the selection goes before the host has answered, and the
    // failure that follows does not bring it back.
    EXPECT_FALSE(app_->selectedFreeChat());
    EXPECT_TRUE(spinUntil([&] { return !app_->freeChats()->actionError().isEmpty(); }, 5s));
    EXPECT_NE(rowOf("h/F"), -1); // still listed

    // A terminal of the same host with another id leaves the selection alone.
    app_->setSelectedFreeTerminal(FreeTerminalSelection{"h", 9});
    section.closeTerminal(rowOf("h/terminal-4"));
    EXPECT_TRUE(app_->selectedFreeTerminal());
    app_->setSelectedFreeTerminal(FreeTerminalSelection{"h", 4});
    section.closeTerminal(rowOf("h/terminal-4"));
    EXPECT_FALSE(app_->selectedFreeTerminal());
}

TEST_F(FreeChats, PreferredHostFollowsTheSelectionThenLocalThenTheFirstConnected) {
    FreeChatsController c(*app_);
    // With nothing selected and no local host, the choice falls to the first connected one.
    EXPECT_EQ(c.preferredHost(), host_); // no local host: the first connected
    mgkit::HostRecord r;
    r.id = "local";
    r.name = "This Mac";
    r.endpoints = {QUrl("ws://127.0.0.1:1")};
    auto* local = app_->hosts()->add(r, true, false);
    // Being local gives no claim while disconnected; the same host is preferred as soon as it is
    // restored as connected.
    local->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::disconnected("off"));
    EXPECT_EQ(c.preferredHost(), host_); // local is not connected
    local->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::connected());
    EXPECT_EQ(c.preferredHost(), local);
    // A selected workspace on the other host outranks the connected local one, so a new chat
    // starts where the user is working.
    app_->setSelection(sel("A"));
    EXPECT_EQ(c.preferredHost(), host_);
    // The selection still names this host, but a host that is not connected cannot be chosen, so
    // the answer is null and callers have to expect it.
    host_->restore(snapshot_, mgkit::ConnectionState::disconnected("off"));
    local->restore(mgkit::HostSnapshot{}, mgkit::ConnectionState::disconnected("off"));
    EXPECT_TRUE(c.hosts().empty());
    EXPECT_EQ(c.preferredHost(), nullptr);
    EXPECT_FALSE(section.canStartChat());
}

// ---- the view, over the built-in sample ----

struct FreeChatsViews : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QObject* find(const QString& name) const { return findIn(*engine, name); }
    // The items in the window use the app model, so the engine that owns them goes first.
    void TearDown() override {
        engine.reset();
        app.reset();
    }
};

TEST_F(FreeChatsViews, TheSectionShowsTheSampleChatsAndTheSelectedOne) {
    app->startWithSamples();
    // Selected before the window loads, so the transcript and composer belong to its first
    // content.
    showFirstFreeChat(*app);
    ASSERT_TRUE(app->selectedFreeChat());
    prepareEngine(*engine);
    engine->setInitialProperties({{"appModel", QVariant::fromValue(app.get())}});
    engine->load(mainWindowUrl());
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return find("free-chats-view") != nullptr; }, 5s));
    EXPECT_TRUE(spinUntil([&] { return find("free-chat-row") != nullptr; }, 5s));
    EXPECT_NE(find("free-chat-transcript"), nullptr);
    EXPECT_NE(find("free-chat-composer"), nullptr);
    auto* move = find("move-free-chat");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->property("text").toString(), mgkit::FreeChatText::moveToWorkspace);
    auto* title = find("free-chat-title");
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->property("text").toString().isEmpty());

    // A chat row's menu: moving, a divider, then archiving with its box.
    auto* row = qobject_cast<QQuickItem*>(find("free-chat-row"));
    ASSERT_NE(row, nullptr);
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A row without a width yet has no middle to click on.
    ASSERT_TRUE(spinUntil([&] { return row->isVisible() && row->width() > 0; }, 5s));
    // The sample host has no connection: an alert of a failed request would take the click.
    QTest::qWait(300);
    app->freeChats()->setActionError({});
    // Clearing the text does not take the alert off the screen at once, and while it shows it
    // would get the click meant for the row.
    ASSERT_TRUE(spinUntil([&] { return !shownIn(*engine, "free-chats-error-alert"); }, 5s));
    const auto menu = drawnMenu(row, [&] {
        QTest::mouseClick(window, Qt::RightButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    }, "free-chat-menu.png");
    EXPECT_EQ(menu, (QStringList{QString(mgkit::FreeChatText::moveToWorkspace) + " arrow.up.forward.square", "-",
                                 QString(mgkit::FreeChatText::archive) + " archivebox"}));

    // The sample chat has a panel: the tab bar shows, and choosing the panel's tab shows it.
    auto* section = find("free-chats-view")->findChild<FreeChatsSection*>();
    ASSERT_NE(section, nullptr);
    // The archived chats button, below the list, only while there are archived free chats.
    auto* archived = find("archived-chats");
    ASSERT_NE(archived, nullptr);
    // Compared with the count and not with a fixed answer, so the check holds whether or not the
    // sample has archived chats.
    EXPECT_EQ(archived->property("visible").toBool(), section->archivedCount() > 0);
    EXPECT_EQ(archived->property("text").toString(), section->archivedTitle());
    ASSERT_TRUE(section->detailShowsTabs());
    EXPECT_TRUE(spinUntil([&] { return find("free-chat-tabs") && find("free-chat-tabs")->property("visible").toBool(); }, 5s));
    const auto& panels = app->hosts()->host(app->selectedFreeChat()->hostId)->panels();
    // Finds the panel tied to the selected chat. get_if gives null for a panel with another kind
    // of scope, and such panels are passed over.
    const auto shown = std::find_if(panels.begin(), panels.end(), [&](const auto& p) {
        const auto* chat = std::get_if<mg_proto::panel::ChatScope>(&p.second.scope);
        return chat && chat->sessionId == app->selectedFreeChat()->sessionId;
    });
    ASSERT_NE(shown, panels.end());
    // The tab's id is made by the same type the tabs use, so the test does not depend on how it is
    // spelled.
    section->setDetailTab(QString::fromStdString(mgkit::WorkspaceTab::agentPanel(shown->first).id()));
    EXPECT_TRUE(spinUntil([&] { return find("agent-panel") != nullptr; }, 5s));
    EXPECT_EQ(find("agent-panel")->property("panelId").toString(), QString::fromStdString(shown->first));
    // The composer still exists while the panel shows; it is hidden, not destroyed, so finding it
    // would prove nothing.
    EXPECT_FALSE(qobject_cast<QQuickItem*>(find("free-chat-composer"))->isVisible());
    // The named item holds the bar in its `item` property, as a Loader does, so the selected tab
    // is read one level down.
    auto* bar = find("free-chat-tabs")->property("item").value<QObject*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(spinUntil([&] { return bar->property("selected").toString() == section->detailTab(); }, 5s));
    // Saves a picture of the window when a folder is named in the environment; otherwise the step
    // is skipped.
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty())
        qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst())->grabWindow().save(dir + "/free-chat-panel.png");

    app->setSelectedFreeChat(std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return find("no-chat-selected") != nullptr; }, 5s));
    EXPECT_EQ(find("no-chat-selected")->property("text").toString(), "No chat selected");
}

TEST(PanelFileFolder, RevealsTheFolderOfALocalFileAndNothingElsewhere) {
    QTemporaryDir dir;
    const auto root = dir.path();
    struct Case {
        QString path;
        bool local;
        std::optional<QString> folder;
    };
    // The folder itself gives itself, while a file gives its parent, even though neither notes.txt
    // nor the folder b was created. "a/.." is resolved in the text of the path, and "~" becomes
    // the home folder. A file on another host gives nothing, nor does a relative path, which has
    // no known starting point.
    const Case cases[] = {
        {root + "/notes.txt", true, root},
        {root, true, root},
        {root + "/a/../b/run.sh", true, root + "/b"},
        {"~/Documents/plan.md", true, QDir::homePath() + "/Documents"},
        {root + "/notes.txt", false, std::nullopt},
        {"relative/path.txt", true, std::nullopt},
        {"", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto folder = mgdesktop::panelFileFolder(c.path, c.local);
        EXPECT_EQ(folder.has_value(), c.folder.has_value()) << c.path.toStdString();
        // EXPECT does not stop the test, so both values are checked again before they are read.
        if (folder && c.folder) {
            EXPECT_EQ(folder->toLocalFile(), *c.folder) << c.path.toStdString();
        }
    }
}

// ---- against the real mgd ----

struct LiveFreeChats : ::testing::Test {
    // Declared first and so destroyed last: the daemon outlives the app that is connected to it.
    mgkit::testing::Daemon d;
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    mgkit::HostModel* host = nullptr;
    FreeChatsSection section;

    void SetUp() override {
        host = app->hosts()->add(d.localRecord(), true, true);
        ASSERT_TRUE(spinUntil([&] { return host->isConnected(); }, 30s));
        // The script has no turns because these tests create, archive and move chats but never
        // prompt one.
        mgkit::testing::saveScriptedAgent(d, *host, R"({"turns": []})");
        section.setAppModel(app.get());
    }
    void TearDown() override {
        // The section is a member and lives on after the app is destroyed here, so it has to let
        // go of the app first.
        section.setAppModel(nullptr);
        app.reset();
    }
};

TEST_F(LiveFreeChats, ArchiveThenMoveAFreeChat) {
    auto chat = mgkit::testing::await(host->createSession(std::nullopt, "scripted", std::nullopt));
    auto rowId = QString::fromStdString(host->id() + "/" + chat.id);
    // createSession returns with the host's answer, but the row appears once the section has heard
    // of the chat, so it is awaited before its index is used.
    ASSERT_TRUE(spinUntil([&] { return section.rows()->indexOf(rowId) >= 0; }, 10s));
    section.open(section.rows()->indexOf(rowId));
    EXPECT_EQ(section.detailKind(), "chat");

    section.archive(section.rows()->indexOf(rowId));
    EXPECT_FALSE(app->selectedFreeChat());
    // The row changes lists when the host confirms the archiving. Both conditions are in one wait,
    // so the chat must be out of the one list and in the other at the same time.
    ASSERT_TRUE(spinUntil([&] { return section.rows()->indexOf(rowId) < 0 && section.archived()->indexOf(rowId) >= 0; }, 10s));
    EXPECT_TRUE(app->freeChats()->actionError().isEmpty());

    // Removed from the archived chats button: gone from the host.
    auto removed = mgkit::testing::await(host->createSession(std::nullopt, "scripted", std::nullopt));
    auto removedRow = QString::fromStdString(host->id() + "/" + removed.id);
    ASSERT_TRUE(spinUntil([&] { return section.rows()->indexOf(removedRow) >= 0; }, 10s));
    // A chat has to be archived before it can be removed this way, since removeArchived() looks at
    // the archived list.
    section.archive(section.rows()->indexOf(removedRow));
    ASSERT_TRUE(spinUntil([&] { return section.archived()->indexOf(removedRow) >= 0; }, 10s));
    section.removeArchived(removedRow);
    ASSERT_TRUE(spinUntil([&] { return host->sessions().find(removed.id) == host->sessions().end(); }, 10s));
    // Needs no wait of its own: once the host's table has dropped the chat, the archived list no
    // longer has it either.
    EXPECT_LT(section.archived()->indexOf(removedRow), 0);

    // Into a workspace: the chat leaves the list and opens in its workspace.
    auto project = mgkit::testing::await(
        host->addProject(mgkit::testing::gitProject(std::filesystem::path(dir.path().toStdString()) / "site").string()));
    auto ws = mgkit::testing::await(host->createWorkspace(project.id, "topic", std::nullopt));
    auto other = mgkit::testing::await(host->createSession(std::nullopt, "scripted", std::nullopt));
    auto otherRow = QString::fromStdString(host->id() + "/" + other.id);
    ASSERT_TRUE(spinUntil([&] { return section.rows()->indexOf(otherRow) >= 0; }, 10s));
    app->setSelectedFreeChat(FreeChatSelection{host->id(), other.id});
    FreeChatsController c(*app);
    // Calls the controller directly, so the outcome comes back through the await, a failure as an
    // exception. The actions of the section report theirs in the action error instead.
    mgkit::testing::await(c.move({host->id(), other.id}, ws.id));
    EXPECT_FALSE(app->selectedFreeChat());
    ASSERT_TRUE(app->selection());
    // The selection goes from the free chat to the workspace it moved into, so the user stays with
    // the same conversation.
    EXPECT_EQ(app->selection()->workspaceId, ws.id);
    EXPECT_TRUE(spinUntil([&] { return section.rows()->indexOf(otherRow) < 0; }, 10s));

    // A host the app no longer knows: an error, and nothing is sent.
    EXPECT_THROW(mgkit::testing::await(c.move({"gone", other.id}, ws.id)), std::exception);
}

// ---- against the real mgd ----

TEST_F(ViewFixture, AFreeTerminalsDetailShowsTheLiveTerminal) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    const auto terminal = await(host->createTerminal(std::nullopt, 80, 24));
    // The terminal has to be in the host's table before it is selected, or the detail would have
    // nothing to show for it.
    ASSERT_TRUE(spinUntil([&] { return host->terminals().contains(terminal.id); }, 10s));
    app_->showChats();
    app_->setSelectedFreeTerminal(FreeTerminalSelection{host->id(), terminal.id});
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    auto* tab = qobject_cast<QQuickItem*>(awaitItem("terminal-tab"));
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isVisible());
    EXPECT_EQ(tab->property("terminalId").toInt(), static_cast<int>(terminal.id));
    // Existing and visible is not enough: a terminal squeezed to a strip would pass the checks
    // above, so it must also get real height from the layout.
    EXPECT_TRUE(spinUntil([&] { return tab->height() > 100; }, 5s)) << tab->height();
}


// A free chat that the host holds as a schedule's run, moved into a workspace in the window: it
// opens as that run in Schedules, not as a workspace tab.
TEST_F(ViewFixture, AMovedFreeChatThatIsARunOpensInSchedules) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(saveScriptedAgent(*host, std::filesystem::path(box_.path().toStdString()) / "agent.json", R"({"turns": []})"));
    const auto project = await(host->addProject(gitRepository(box_.path() + "/gecko").toStdString()));
    // The project's first workspace arrives after the project itself, and front() below needs the
    // list not to be empty.
    ASSERT_TRUE(spinUntil([&] { return !host->workspacesIn(project.id).empty(); }, 10s));
    const auto workspace = host->workspacesIn(project.id).front();
    const auto schedule = await(host->createSchedule(scriptedSchedule("Nightly", project.id, mg_proto::schedule::WorkspaceTarget{workspace.id},
                                                                      mg_proto::schedule::DailyFrequency{"03:00", mgkit::workdays()})));
    const auto chat = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
    // The helper makes its own assertions, and a fatal one returns just from the helper; this
    // wrapper makes it stop the test too.
    ASSERT_NO_FATAL_FAILURE(holdAsRun(box_.data(), chat, schedule.id));

    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    app_->showChats();
    app_->setSelectedFreeChat(FreeChatSelection{host->id(), chat});
    // Looks the item up anew each round, as each click brings up the item the next one needs, and
    // waits until it can take a click. On a timeout it returns false, so the assertion that fails
    // names the step.
    const auto clickOn = [&](const char* name) {
        QQuickItem* item = nullptr;
        if (!spinUntil([&] {
                item = qobject_cast<QQuickItem*>(find(name));
                return item && item->isVisible() && item->isEnabled() && item->width() > 0;
            }, 10s))
            return false;
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    };
    ASSERT_TRUE(clickOn("move-free-chat"));
    // The target is the main branch's workspace, the one the schedule also runs in.
    ASSERT_TRUE(clickOn("move-target-main"));
    ASSERT_TRUE(clickOn("confirm-move-free-chat"));

    // Prints the action error on a timeout, since a refused move would otherwise look the same as
    // a slow one.
    ASSERT_TRUE(spinUntil([&] { return app_->selectedRun().has_value(); }, 20s)) << app_->freeChats()->actionError().toStdString();
    EXPECT_EQ(app_->selectedRun()->sessionId, chat);
    EXPECT_TRUE(app_->showsSchedules());
    EXPECT_FALSE(app_->selectedFreeChat());
    // The chat does have the workspace now. That it opens in Schedules all the same comes from its
    // being a run, not from the move having failed.
    EXPECT_EQ(host->sessions().at(chat).workspaceId, workspace.id);
    auto* transcript = qobject_cast<QQuickItem*>(awaitItem("run-transcript"));
    ASSERT_NE(transcript, nullptr);
    EXPECT_TRUE(spinUntil([&] { return transcript->isVisible(); }, 10s));
    EXPECT_EQ(transcript->property("sessionId").toString(), QString::fromStdString(chat));
}

} // namespace
} // namespace mgdesktop::testing
