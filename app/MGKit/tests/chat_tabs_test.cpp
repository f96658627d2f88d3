// The chrome around a chat and its terminals: the tab bar's chips, the chat menu, the
// keep-in-review toggle, the Unity badge, and the terminal panel's header and tab icon.
#include <QSignalSpy>

#include "chat_extras_support.hpp"
#include "MGKit/ChatTabs/ChatBadges.hpp"
#include "MGKit/Workspace/ArchivedChats.hpp"
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Terminal/TerminalPanelModel.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Workspace/WorkspaceTabTexts.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace ev = mg_proto::messages::events;

// Fills only the fields these tests read. With running, agentTyping and exitCode left at their
// defaults the terminal counts as "At the prompt". `drivenBy` holds the id of the chat that opened
// it, and none means no chat did.
TerminalInfo chatTerminal(std::uint32_t id, std::optional<std::string> drivenBy = std::nullopt, std::string title = "zsh") {
    TerminalInfo t;
    t.id = id;
    t.title = std::move(title);
    t.cols = 80;
    t.rows = 24;
    t.drivenBy = std::move(drivenBy);
    return t;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own. Each test gets a
// fresh host model, so records applied in one are not seen in another.
struct Chrome : OfflineHost {};

// The flags pile up on one record and are not cleared, so each expectation also proves precedence:
// an exit code beats typing, typing beats running, and running beats the plain icon.
TEST(TerminalTabIcon, ChecksInOrder) {
    auto t = chatTerminal(1);
    // No terminal at all draws the same plain icon as one sitting idle.
    EXPECT_EQ(terminalTabIcon(std::nullopt), (TerminalTabIcon{TerminalTabIcon::plain, "terminal", {}}));
    EXPECT_EQ(terminalTabIcon(t).symbol, "terminal");
    t.running = true;
    EXPECT_EQ(terminalTabIcon(t).kind, TerminalTabIcon::running);
    t.agentTyping = true;
    EXPECT_EQ(terminalTabIcon(t), (TerminalTabIcon{TerminalTabIcon::typing, "keyboard", "Agent typing"}));
    t.exitCode = 2; // still marked running and typing
    EXPECT_EQ(terminalTabIcon(t), (TerminalTabIcon{TerminalTabIcon::exited, "terminal.fill", {}}));
}

TEST_F(Chrome, TerminalPanelHeaderAndStatusLine) {
    TerminalPanelModel panel;
    panel.setHost(&m);
    // The id is chosen before the host has such a terminal. The panel must cope with that order:
    // it reports no terminal and no header until the event for 3 arrives, then picks the record up
    // by itself.
    panel.setTerminalId(3);
    EXPECT_FALSE(panel.exists());
    EXPECT_FALSE(panel.hasHeader());
    apply(ev::TerminalChanged{chatTerminal(3)});
    EXPECT_TRUE(panel.exists());
    EXPECT_FALSE(panel.hasHeader()); // nobody drives it
    // Without a driving chat the id follows the title to tell shells apart, so "zsh" with id 3
    // gives "zsh 3". The driven terminal at the end of this test shows the bare "zsh".
    EXPECT_EQ(panel.tabTitle(), "zsh 3");
    auto driven = chatTerminal(3, "c");
    driven.running = true;
    apply(ev::TerminalChanged{driven});
    EXPECT_TRUE(panel.hasHeader());
    EXPECT_FALSE(panel.hasAgentCommand());
    // The host has no record of chat "c" yet, so the opener reads "a chat". Once the chat is put
    // below, the same line names it by its title.
    EXPECT_EQ(panel.statusLine(), "Opened by a chat \u00b7 Running");
    auto s = chat("c");
    put(s);
    driven.agentCommand = "npm test";
    // `running` is still true on this record, so "Exited 1" shows that the exit code wins in the
    // status line as it does in the icon.
    driven.exitCode = 1;
    apply(ev::TerminalChanged{driven});
    EXPECT_EQ(panel.agentCommand(), "npm test");
    EXPECT_EQ(panel.statusLine(), "Opened by Fix the tests \u00b7 Exited 1");
    EXPECT_EQ(panel.iconSymbol(), "terminal.fill");
    EXPECT_EQ(panel.tabTitle(), "zsh");
}

// What a tab says of its state and who opened it.
TEST_F(Chrome, TabStateAndOpenerLabels) {
    auto s = chat("c");
    put(s);
    auto own = chatTerminal(1);
    // A negative code counts as an exit like any other and is printed with its sign.
    own.exitCode = -1;
    apply(ev::TerminalChanged{own});
    auto opened = chatTerminal(2, "c");
    opened.agentTyping = true;
    opened.running = true;
    apply(ev::TerminalChanged{opened});
    // The driving chat was never put into the host, so the tab still has an opener, only without a
    // title.
    apply(ev::TerminalChanged{chatTerminal(3, "gone")});
    struct Case {
        WorkspaceTab tab;
        QString state;
        // None means the tab shows no opener, which differs from an opener with empty text.
        std::optional<QString> opener;
    };
    // Terminal 9, session "nobody" and panel "P" have no record, which must give an empty state
    // and no opener instead of an error. The row for session "c" takes its expected text from
    // chatTabStateLabel, so it checks that both functions agree and not a fixed wording.
    const Case cases[] = {
        {WorkspaceTab::terminal(1), "Exited -1", std::nullopt},
        {WorkspaceTab::terminal(2), "Agent typing", QString("Opened by Fix the tests")},
        {WorkspaceTab::terminal(3), "At the prompt", QString("Opened by a chat")},
        {WorkspaceTab::terminal(9), "", std::nullopt},
        {WorkspaceTab::session("c"), QString::fromStdString(chatTabStateLabel(m, s)), std::nullopt},
        {WorkspaceTab::session("nobody"), "", std::nullopt},
        {WorkspaceTab::agentPanel("P"), "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stateLabel(m, c.tab), c.state) << c.tab.id();
        EXPECT_EQ(openerLabel(m, c.tab), c.opener) << c.tab.id();
    }
}

TEST_F(Chrome, TabBarChipsChatTerminalsAndPanels) {
    ChatTabBarModel bar;
    bar.setHost(&m);
    bar.setSessionId("c");
    auto s = chat("c");
    put(s);
    ASSERT_EQ(bar.chips().size(), 1u); // the chat alone, no divider
    EXPECT_EQ(bar.chips()[0].identifier, "chat-tab-Chat");
    EXPECT_EQ(bar.chips()[0].symbol, "sparkles");
    EXPECT_EQ(bar.chips()[0].tab, "session:c");
    s.activity = AgentActivity::Working;
    put(s);
    // A state beyond idle replaces the chat's symbol: "sparkles" gives way to an empty symbol, and
    // the state icons carry the display.
    EXPECT_EQ(bar.chips()[0].symbol, "");
    EXPECT_EQ(bar.chips()[0].stateIcons, QStringList{"doing"});
    s.activity = AgentActivity::Idle;
    s.backgroundTasks = {AgentBackgroundTask{"t", "n", "bash", "d", std::nullopt, std::nullopt, 0, std::nullopt}};
    put(s);
    EXPECT_EQ(bar.chips()[0].symbol, ""); // idle with background work is more than idle
    EXPECT_FALSE(bar.chips()[0].stateIcons.isEmpty());

    // Two terminals of the chat with one title: one identifier, two tabs.
    apply(ev::TerminalChanged{chatTerminal(4, "c", "build")});
    apply(ev::TerminalChanged{chatTerminal(5, "c", "build")});
    // Driven by another chat, so it must not appear. The count below is then one chat, two
    // terminals, one divider and one panel, which makes five.
    apply(ev::TerminalChanged{chatTerminal(6, "other", "build")});
    AgentPanel p;
    p.id = "P";
    p.title = "Dashboard";
    p.scope = mg_proto::panel::ChatScope{"c"};
    apply(ev::PanelChanged{p});
    const auto& chips = bar.chips();
    ASSERT_EQ(chips.size(), 5u);
    // The identifier is built from the title, so equal titles share it. Only `tab` tells the two
    // terminals apart, and select() and the chip menus take that value.
    EXPECT_EQ(chips[1].identifier, "chat-tab-build");
    EXPECT_EQ(chips[2].identifier, "chat-tab-build");
    EXPECT_EQ(chips[1].tab, "terminal:4");
    EXPECT_EQ(chips[2].tab, "terminal:5");
    EXPECT_EQ(chips[1].stateLabel, "At the prompt");
    EXPECT_EQ(chips[3].kind, ChatTabChip::divider);
    EXPECT_EQ(chips[4].tab, "agentPanel:P");
    EXPECT_EQ(chips[4].symbol, "rectangle.3.group");
    // The row model counts the divider as a row too, so its indexes match those of chips().
    EXPECT_EQ(bar.chipRows()->count(), 5);
    // The same tabs without the chips: chat, its terminals by id, its panels; no other chat's.
    EXPECT_EQ(chatTabs(m, s), (std::vector<WorkspaceTab>{WorkspaceTab::session("c"), WorkspaceTab::terminal(4),
                                                          WorkspaceTab::terminal(5), WorkspaceTab::agentPanel("P")}));

    // Selection is the screen's: the bar only writes it.
    bar.select("terminal:5");
    EXPECT_EQ(bar.selected(), "terminal:5");
    // Closing without a connection leaves the chip and says why.
    bar.closeTerminal(4);
    // The refusal comes back through the event loop, so the error has to be awaited; it need not
    // be there when closeTerminal returns.
    ASSERT_TRUE(spinUntil([&] { return bar.error() == "The connection closed."; }));
    EXPECT_EQ(bar.chips().size(), 5u);
}

// The context menus of the bar's chips: a terminal closes, a panel moves between the chat, its
// workspace and its project, pins and shows at a glance; every failure is told, also one that
// repeats the text already shown.
TEST_F(Chrome, TabBarChipMenusRunTheirEntriesAndTellEveryFailure) {
    ChatTabBarModel bar;
    bar.setHost(&m);
    bar.setSessionId("c");
    project("Studio");
    auto w = workspace("w");
    put(w);
    // The chat lies in workspace "w", which belongs to project "p". This link brings the
    // workspace's panel into the bar and enables all three scope choices further down.
    auto s = chat("c", "w");
    put(s);
    AgentPanel p;
    p.id = "P";
    p.title = "Release";
    p.scope = mg_proto::panel::WorkspaceScope{"w"};
    p.glance = true;
    apply(ev::PanelChanged{p});
    apply(ev::TerminalChanged{chatTerminal(4, "c", "build")});
    // Copied from P, so it needs its own id: the same id would update P instead of adding a second
    // panel.
    AgentPanel own = p;
    own.id = "Q";
    own.title = "Notes";
    own.scope = mg_proto::panel::ChatScope{"c"};
    apply(ev::PanelChanged{own});
    // The chat's own panels first, then the workspace's, each group behind a divider.
    QStringList row;
    // Dividers become "|" so that one list comparison covers both the order and the grouping.
    for (const auto& c : bar.chips()) row << (c.kind == ChatTabChip::divider ? QStringLiteral("|") : qs(c.tab));
    EXPECT_EQ(row, (QStringList{"session:c", "terminal:4", "|", "agentPanel:Q", "|", "agentPanel:P"}));

    EXPECT_TRUE(bar.chipMenu("session:c").isEmpty()) << "the chat's chip has no menu";
    const auto terminal = bar.chipMenu("terminal:4");
    ASSERT_EQ(terminal.size(), 1);
    EXPECT_EQ(terminal[0].toMap()["title"].toString(), "Close Terminal");

    const auto menu = bar.chipMenu("agentPanel:P");
    QStringList titles;
    for (const auto& e : menu) titles << e.toMap()["title"].toString();
    EXPECT_EQ(titles, (QStringList{"Show for", "Pin to Dashboard", "Show at a glance"})) << "no go-to, no delete, no dividers";
    const auto showFor = menu[0].toMap();
    EXPECT_EQ(showFor["objectName"].toString(), "panel-show-for");
    struct Choice {
        QString objectName, title;
        bool enabled, checked;
    };
    // "This workspace" is checked because P has the scope of workspace "w", and exactly one of the
    // three choices is checked at a time here.
    const Choice choices[] = {{"panel-scope-chat", "This chat", true, false},
                              {"panel-scope-workspace", "This workspace", true, true},
                              {"panel-scope-project", "Whole project", true, false}};
    const auto children = showFor["children"].toList();
    ASSERT_EQ(children.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto e = children[i].toMap();
        EXPECT_EQ(e["objectName"].toString(), choices[i].objectName);
        EXPECT_EQ(e["title"].toString(), choices[i].title);
        EXPECT_EQ(e["enabled"].toBool(), choices[i].enabled) << i;
        EXPECT_EQ(e["checked"].toBool(), choices[i].checked) << i;
    }
    EXPECT_TRUE(menu[2].toMap()["checked"].toBool()) << "the glance toggle reads the panel";

    // Offline every request fails: the text shows and each failure is told.
    QSignalSpy failed(&bar, &ChatTabBarModel::actionFailed);
    bar.chipMenuAction("agentPanel:P", "pin");
    ASSERT_TRUE(spinUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(bar.error(), "The connection closed.");
    // The action id is taken from the menu entry itself, so the test follows whatever id the bar
    // hands out for "This chat".
    bar.chipMenuAction("agentPanel:P", children[0].toMap()["id"].toString());
    ASSERT_TRUE(spinUntil([&] { return failed.count() == 2; }));
    bar.chipMenuAction("terminal:4", "closeTerminal");
    ASSERT_TRUE(spinUntil([&] { return failed.count() == 3; }));
    EXPECT_EQ(failed.at(2).at(0).toString(), "The connection closed.");
    // The scope the panel has already sends nothing.
    bar.chipMenuAction("agentPanel:P", children[1].toMap()["id"].toString());
    // An absent request gives nothing to wait for. The loop runs for 50 ms so that a failure from
    // a request sent by mistake could still arrive and raise the count above 3.
    spinFor(50ms);
    EXPECT_EQ(failed.count(), 3);

    // A chat outside workspaces cannot offer its workspace or project.
    auto free = chat("f");
    put(free);
    // The event carries the known id P, so it moves the existing panel to chat "f". Its scope now
    // matches the first choice, which is the checked one below.
    p.scope = mg_proto::panel::ChatScope{"f"};
    apply(ev::PanelChanged{p});
    bar.setSessionId("f");
    const auto freeChoices = bar.chipMenu("agentPanel:P")[0].toMap()["children"].toList();
    ASSERT_EQ(freeChoices.size(), 3);
    EXPECT_TRUE(freeChoices[0].toMap()["checked"].toBool());
    EXPECT_FALSE(freeChoices[1].toMap()["enabled"].toBool());
    EXPECT_FALSE(freeChoices[2].toMap()["enabled"].toBool());
    // A panel the host does not know gives an empty menu, so a stale chip value is harmless here.
    EXPECT_TRUE(bar.chipMenu("agentPanel:gone").isEmpty());
}

TEST(ArchivedChats, Texts) {
    // The title goes into the question exactly as it is: spaces are not trimmed, an empty title
    // leaves empty quotes, and "%1 of %2" is not taken for placeholders to fill.
    EXPECT_EQ(archivedChats::removeQuestion("  spaced "), "Remove \u201c  spaced \u201d?");
    EXPECT_EQ(archivedChats::removeQuestion(""), "Remove \u201c\u201d?");
    EXPECT_EQ(archivedChats::removeQuestion("%1 of %2"), "Remove \u201c%1 of %2\u201d?");
    EXPECT_EQ(archivedChats::title(0), "Archived (0)");
    // A fixed base in milliseconds keeps the wording independent of the real clock, since
    // lastActivity is given both the activity's time and the current one.
    const std::int64_t at = 1'000'000'000;
    struct Case {
        std::int64_t after;
        const char* text;
    };
    // A negative distance, an activity later than the current time, still reads "just now". 26
    // hours are 93,600,000 ms, more than the 86,400,000 of one day, hence "yesterday" and not a
    // count of hours; 60 days give "2 months ago".
    for (auto c : {Case{-5000, "just now"}, Case{30'000, "just now"}, Case{5 * 60'000, "5 minutes ago"},
                   Case{3'600'000, "1 hour ago"}, Case{26 * 3'600'000LL, "yesterday"}, Case{3 * 86'400'000LL, "3 days ago"},
                   Case{8 * 86'400'000LL, "last week"}, Case{60 * 86'400'000LL, "2 months ago"}})
        EXPECT_EQ(archivedChats::lastActivity(at, at + c.after), c.text) << c.after;
}

TEST_F(Chrome, KeepInReviewReadsTheFlagAndSendsItsOpposite) {
    KeepInReviewModel button;
    button.setHost(&m);
    button.setWorkspaceId("w");
    // The workspace is not known to the host yet, and an unknown one reads as off.
    EXPECT_FALSE(button.isOn());
    EXPECT_EQ(button.symbol(), "flag");
    EXPECT_EQ(button.value(), "Off");
    auto w = workspace("w");
    w.keepInReview = true;
    put(w);
    EXPECT_TRUE(button.isOn());
    EXPECT_EQ(button.symbol(), "flag.fill");
    EXPECT_EQ(button.value(), "On");
    button.toggle(); // fails quietly without a connection
    spinFor(50ms);
    // The button shows the host's record and not its own last click, so a toggle that never
    // reached the host leaves it on.
    EXPECT_TRUE(button.isOn());
}

// One state gathers its fields step by step, so each badge must win over those before it: copying
// the Library beats the editor's play mode, and an open editor beats the skipped Library, which
// stays set to the end.
TEST(UnityBadge, FirstRuleThatHolds) {
    UnityState s;
    // With nothing to report there is no badge at all, not an empty one.
    EXPECT_FALSE(unityBadge(s));
    s.librarySkipped = true;
    EXPECT_EQ(unityBadge(s)->label, "Library not cloned: the project was open in Unity");
    s.editor = mg_proto::domain::UnityEditor{1, "6000.0.1f1", "ready", mg_proto::domain::UnityPlayMode::Stopped};
    EXPECT_EQ(*unityBadge(s), (UnityBadgeText{"Open in Unity 6000.0.1f1", "cube", "secondary", false}));
    // An editor that reports no play mode is shown like a stopped one.
    s.editor->playMode.reset();
    EXPECT_EQ(unityBadge(s)->label, "Open in Unity 6000.0.1f1");
    s.editor->playMode = mg_proto::domain::UnityPlayMode::Playing;
    EXPECT_EQ(*unityBadge(s), (UnityBadgeText{"Unity is playing", "play.fill", "green", false}));
    s.editor->playMode = mg_proto::domain::UnityPlayMode::Paused;
    EXPECT_EQ(unityBadge(s)->color, "orange");
    // The editor is still paused here, yet the copy takes over the badge.
    s.copyingLibrary = true;
    EXPECT_EQ(*unityBadge(s), (UnityBadgeText{"Copying Library", "square.on.square.dashed", "secondary", true}));
}

} } // namespace
} // namespace mgkit::testing
