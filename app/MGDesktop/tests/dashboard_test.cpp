// The Dashboard: its shared state and actions over a host snapshot (what closes the popover and
// the side panel, where each kind of panel link leads, the menu), the sidebar card's rows and the
// card of one panel; the views over the built-in sample; and pinned panels of working, waiting and
// finished chats on the real mgd.
#include <filesystem>
#include <fstream>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QTest>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/Dashboard/DashboardController.hpp"
#include "MGDesktop/Dashboard/DashboardModel.hpp"
#include "MGDesktop/Dashboard/DashboardViews.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/Coding.hpp"
#include "agent_support.hpp"
#include "mgd/tests/rpc/client.hpp"
#include "app_fixture.hpp"
#include "desktop_support.hpp"
#include "host_model_support.hpp"
#include "menu_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::DashboardSelection;
namespace panel = mg_proto::panel;

// The texts derive from the id, so "P1" gives the title "Panel P1", which the row checks look for.
// createdAt decides the place in the list, and the body is an empty column because these tests do
// not look inside it.
mgkit::AgentPanel pinnedPanel(std::string id, panel::PanelScope scope, std::int64_t createdAt, bool pinned = true) {
    mgkit::AgentPanel p;
    p.id = std::move(id);
    p.scope = std::move(scope);
    p.title = "Panel " + p.id;
    p.purpose = "Shows " + p.id;
    p.pinned = pinned;
    p.createdAt = createdAt;
    p.body = mgkit::decodeRecordText<panel::PanelNode>(R"({"type":"column","children":[]})");
    return p;
}

// Host "h" of the fixture with three pinned panels: P1 of workspace A, P2 of the free chat F
// (no workspace shows it) and P3 of the project; and U, not pinned.
struct Dashboard : AppFixture {
    Dashboard() {
        // The createdAt values 1 to 4 fix the order of the rows: P1, P2, P3. U shares P1's
        // workspace and differs in not being pinned.
        snapshot_.panels = {pinnedPanel("P1", panel::WorkspaceScope{"A"}, 1), pinnedPanel("P2", panel::ChatScope{"F"}, 2),
                            pinnedPanel("P3", panel::ProjectScope{"p"}, 3), pinnedPanel("U", panel::WorkspaceScope{"A"}, 4, false)};
        // Changes to snapshot_ reach the app through apply(), so it follows each edit here and in
        // the tests.
        apply();
    }
    DashboardModel& model() { return *app_->dashboard(); }
    // The lookup result is dereferenced unchecked, so id must name a panel the directory lists on
    // the dashboard. The item is returned by value and stays usable after the popover or the
    // selection changes.
    mgkit::DashboardItem item(const char* id) { return *app_->hosts()->directory().dashboardItem({"h", id}); }
    void unpin(const char* id) {
        for (auto& p : snapshot_.panels)
            if (p.id == id) p.pinned = false;
        apply();
    }
};

TEST_F(Dashboard, UnpinningClosesOnlyWhatShowedThatPanel) {
    // The popover and the side panel show different panels, so each unpin below tells which of the
    // two it closes.
    model().setPopover(DashboardSelection{"h", "P1"});
    model().setSidePanel(DashboardSelection{"h", "P2"});
    // Controllers are made on the spot for each call, here and below; what is shown lives in the
    // model, not in them.
    ASSERT_TRUE(DashboardController(*app_).sidePanelItem());

    unpin("P3"); // another panel changes: both stay
    EXPECT_TRUE(model().popover());
    EXPECT_TRUE(model().sidePanel());
    unpin("P1");
    EXPECT_FALSE(model().popover());
    EXPECT_TRUE(model().sidePanel());
    unpin("P2");
    EXPECT_FALSE(model().sidePanel());

    // A host that goes takes its panels with it.
    model().setSidePanel(DashboardSelection{"h", "gone"});
    EXPECT_FALSE(DashboardController(*app_).sidePanelItem()); // set, but shows nothing
}

TEST_F(Dashboard, AnEqualSelectionNotifiesNobody) {
    // The spy counts signals from here on: the first call changes the popover and the second sets
    // the same value, so one signal is expected. The error text below follows the same rule.
    QSignalSpy popover(&model(), &DashboardModel::popoverChanged);
    model().showInPopover("h", "P1");
    model().showInPopover("h", "P1");
    EXPECT_EQ(popover.count(), 1);
    QSignalSpy error(&model(), &DashboardModel::actionErrorChanged);
    model().setActionError("x");
    model().setActionError("x");
    EXPECT_EQ(error.count(), 1);
}

TEST_F(Dashboard, LinksCloseThePopoverAndLeadWhereTheyName) {
    std::vector<QUrl> opened;
    // urlOpener returns a reference to one function shared by all controllers, so assigning to it
    // redirects the controllers made in the loop. The recorder collects addresses instead of
    // opening them, and the earlier opener is kept to be put back.
    auto keep = DashboardController::urlOpener();
    DashboardController::urlOpener() = [&](const QUrl& u) { opened.push_back(u); };
    // One row per kind of link: the panel it is followed from, the link, and the selection
    // expected afterwards. As the selection is cleared before each case, an empty one means that
    // the link selected nothing.
    struct Case {
        const char* name;
        const char* panel;
        panel::PanelLink link;
        std::optional<WorkspaceSelection> selection = std::nullopt; // none: the selection stays as it was
        bool showsChats = false;
    } cases[] = {
        {"chat in a workspace", "P2", panel::PanelChatLink{"S", 3}, WorkspaceSelection{"h", "A"}},
        {"free chat", "P1", panel::PanelChatLink{"F", std::nullopt}, std::nullopt, true},
        {"chat the host lacks", "P1", panel::PanelChatLink{"gone", std::nullopt}},
        {"workspace", "P2", panel::PanelWorkspaceLink{"B"}, WorkspaceSelection{"h", "B"}},
        {"file of a shown panel", "P1", panel::PanelFileLink{"src/a.cpp", 4}, WorkspaceSelection{"h", "A"}},
        {"file of a panel no workspace shows", "P2", panel::PanelFileLink{"src/a.cpp", std::nullopt}},
        {"not an address", "P1", panel::PanelUrlLink{"not a url"}},
        {"a script", "P1", panel::PanelUrlLink{"javascript:alert(1)"}},
        {"a web address", "P1", panel::PanelUrlLink{"https://example.com/x"}},
    };
    for (const auto& c : cases) {
        // Without this, a link that leads nowhere would still show the workspace selected by the
        // case before it.
        app_->clearSelection();
        // Popover and side panel both show the panel, so each case checks that the first closes
        // and the second stays, even where the link leads nowhere.
        model().setPopover(DashboardSelection{"h", c.panel});
        model().setSidePanel(DashboardSelection{"h", c.panel});
        DashboardController(*app_).openLink(item(c.panel), c.link);
        EXPECT_FALSE(model().popover()) << c.name;
        EXPECT_TRUE(model().sidePanel()) << c.name; // the side panel stays open
        EXPECT_EQ(app_->selection(), c.selection) << c.name;
        // A free chat has no workspace to select, so the switch to the chats is what shows that
        // the link worked.
        if (c.showsChats) {
            EXPECT_TRUE(app_->showsChats()) << c.name;
        }
    }
    // Three cases carry an address, but only the https one reaches the opener; the text that is no
    // address and the javascript: one are dropped.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.com/x"));
    // The file link opened the panel itself as a tab of its workspace.
    EXPECT_EQ(app_->history().current()->item, std::optional<NavigationItem>(WorkspaceTab{WorkspaceTab::Kind::agentPanel, "P1"}));
    DashboardController::urlOpener() = keep;
}

TEST_F(Dashboard, TheMenuOffersTheWorkspaceOnlyWhenOneShowsThePanelAndNeverDeletes) {
    auto ids = [&](const char* panel) {
        QStringList out;
        // An entry without an "id" key gives an empty string here, so the divider keeps its place
        // in the list.
        for (const auto& e : DashboardController(*app_).menu(item(panel))) out << e.toMap()["id"].toString();
        return out;
    };
    // A divider (no id) after "Go to Workspace", as on every screen's panel menu.
    EXPECT_EQ(ids("P1"), (QStringList{"goToWorkspace", "", "pin", "glance"}));
    EXPECT_TRUE(DashboardController(*app_).menu(item("P1"))[1].toMap()["separator"].toBool());
    // No workspace shows P2, so the divider goes along with the entry it would follow.
    EXPECT_EQ(ids("P2"), (QStringList{"pin", "glance"}));
    // Index 2 is the pin entry, after "Go to Workspace" and the divider; its title says what a
    // click would do to a pinned panel.
    EXPECT_EQ(DashboardController(*app_).menu(item("P1"))[2].toMap()["title"].toString(), "Remove from Dashboard");

    model().setPopover(DashboardSelection{"h", "P1"});
    // Choosing the entry does three things: it closes the popover, selects the workspace and opens
    // the panel as a tab there.
    DashboardController(*app_).trigger(item("P1"), "goToWorkspace");
    EXPECT_FALSE(model().popover());
    EXPECT_EQ(app_->selection(), (WorkspaceSelection{"h", "A"}));
    EXPECT_EQ(app_->history().current()->item, std::optional<NavigationItem>(WorkspaceTab{WorkspaceTab::Kind::agentPanel, "P1"}));

    // The snapshot host has no connection: the unpin fails into the alert's text.
    DashboardController(*app_).trigger(item("P2"), "pin");
    // The failure arrives after trigger has returned, so the text is polled for instead of read
    // once.
    EXPECT_TRUE(spinUntil([&] { return model().actionError() == "The connection closed."; }, 5s));
}

TEST_F(Dashboard, TheCardListsPinnedPanelsOldestFirstAndShowsFourRowsAtMost) {
    DashboardSection section;
    section.setAppModel(app_.get());
    // This pointer is kept across the later apply() calls: the section updates the same list model
    // instead of handing out a new one.
    auto* rows = section.rows();
    ASSERT_EQ(rows->rowCount(), 3);
    // A row is 38 high, so three rows take 114.
    EXPECT_EQ(section.listHeight(), 3 * 38);
    // Views name roles by text while data() takes numbers; key() turns the name back into its
    // number.
    EXPECT_EQ(rows->data(rows->index(0), rows->roleNames().key("title")).toString(), "Panel P1");
    // Row 1 is P2, whose place is the title of its chat, as it belongs to no workspace.
    EXPECT_EQ(rows->data(rows->index(1), rows->roleNames().key("location")).toString(), host_->hostNameText() + QString::fromUtf8(" · Loose chat"));
    EXPECT_EQ(rows->data(rows->index(0), rows->roleNames().key("symbol")).toString(), "rectangle.3.group");
    EXPECT_EQ(rows->data(rows->index(0), rows->roleNames().key("glanceValue")).toString(), "");

    // Created at 10, 11 and 12, the new panels sort after P3 (3), so the last of them becomes row
    // 5, the one checked below for its glance text and symbol.
    for (int i = 0; i < 3; ++i) snapshot_.panels.push_back(pinnedPanel("Q" + std::to_string(i), panel::ProjectScope{"p"}, 10 + i));
    snapshot_.panels.back().glance = true;
    snapshot_.panels.back().symbol = "pin";
    apply();
    EXPECT_EQ(rows->rowCount(), 6);
    // Six rows exist, but the height stops at four of them, 4 * 38 = 152; the others remain in the
    // model.
    EXPECT_EQ(section.listHeight(), 4 * 38);
    EXPECT_EQ(rows->data(rows->index(5), rows->roleNames().key("glanceValue")).toString(), "At a glance");
    EXPECT_EQ(rows->data(rows->index(5), rows->roleNames().key("symbol")).toString(), "pin");

    // open takes the row's index, so 1 means P2; opening another row replaces the popover's panel.
    section.open(1);
    EXPECT_EQ(model().popover(), (DashboardSelection{"h", "P2"}));
    section.open(0);
    EXPECT_EQ(model().popover(), (DashboardSelection{"h", "P1"}));

    // P1 is still in the popover at this point, so unpinning all panels has to empty the list and
    // close the popover too.
    for (auto& p : snapshot_.panels) p.pinned = false;
    apply();
    EXPECT_FALSE(section.hasItems());
    EXPECT_EQ(section.listHeight(), 0);
    EXPECT_FALSE(model().popover());
}

TEST_F(Dashboard, APanelCardShowsItsPlaceItsFailureAndMovesIntoTheSidePanel) {
    DashboardPanelCard card;
    card.setAppModel(app_.get());
    // A panel is named by host and id together, so both are set before found() is asked.
    card.setHostId("h");
    card.setPanelId("P1");
    ASSERT_TRUE(card.found());
    EXPECT_EQ(card.location(), host_->hostNameText() + QString::fromUtf8(" · proj · main"));
    EXPECT_TRUE(card.canGoToWorkspace());
    // The button offers the opposite of the present state: a pinned panel gets the unpin name and
    // the struck-out pin.
    EXPECT_EQ(card.pinIdentifier(), "dashboard-unpin");
    EXPECT_EQ(card.pinSymbol(), "pin.slash");

    // The fixture's host has no connection, so the request fails. The await returns all the same,
    // and the card shows the failure where its location was.
    mgkit::testing::await(card.togglePinned());
    EXPECT_EQ(card.location(), "The connection closed.");
    EXPECT_TRUE(card.locationIsError());

    model().setPopover(DashboardSelection{"h", "P1"});
    // P3 occupies the side panel beforehand, so the check below shows that detach replaces what
    // was there as well as closing the popover.
    model().setSidePanel(DashboardSelection{"h", "P3"});
    card.detach();
    EXPECT_FALSE(model().popover());
    EXPECT_EQ(model().sidePanel(), (DashboardSelection{"h", "P1"}));

    card.setPanelId("P2"); // another panel: a fresh card
    EXPECT_FALSE(card.locationIsError());
    // P2 belongs to the free chat, so there is no workspace to go to.
    EXPECT_FALSE(card.canGoToWorkspace());
    // An id the host does not have leaves the card without a panel; found() reports that.
    card.setPanelId("nope");
    EXPECT_FALSE(card.found());
}

// ---- the views over the built-in sample ----

struct DashboardViews : ::testing::Test {
    // Declared first, so the folder exists before the app's environment is made from it and is
    // removed only after the app has gone.
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QObject* find(const QString& name) const { return findIn(*engine, name); }
    // The window's QML objects refer to the app model through their appModel property, so the
    // engine has to go before the app.
    void TearDown() override {
        engine.reset();
        app.reset();
    }
};

TEST_F(DashboardViews, ARowOpensThePopoverWhichMovesIntoTheSidePanel) {
    app->startWithSamples();
    prepareEngine(*engine);
    // Initial properties are applied when the root object is created, so they must be set before
    // load.
    engine->setInitialProperties({{"appModel", QVariant::fromValue(app.get())}});
    engine->load(mainWindowUrl());
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    const auto items = app->hosts()->directory().dashboardItems();
    ASSERT_FALSE(items.empty());
    // A row's object name ends in the panel's title, so the name to look for is built from the
    // first dashboard item.
    const auto rowName = QStringLiteral("dashboard-panel-") + QString::fromStdString(items.front().panel.title);
    // The rows are created as the event loop runs, so the first lookup may find nothing yet.
    ASSERT_TRUE(spinUntil([&] { return find(rowName) != nullptr; }, 5s));
    EXPECT_TRUE(find("dashboard-section")->property("visible").toBool());

    // Emits the row's clicked signal by name, with no need for pointer positions or an exposed
    // window.
    QMetaObject::invokeMethod(find(rowName), "clicked");
    EXPECT_EQ(app->dashboard()->popover(), items.front().selection());
    // The detach button exists once the popover's content has been created, so finding it also
    // means that the card is there.
    ASSERT_TRUE(spinUntil([&] { return find("dashboard-detach") != nullptr; }, 5s));
    EXPECT_TRUE(find("dashboard-popover")->property("visible").toBool());
    auto* title = find("dashboard-panel-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QString::fromStdString(items.front().panel.title));

    QMetaObject::invokeMethod(find("dashboard-detach"), "clicked");
    // The model changes at once, within the click, and can be read directly; what the window shows
    // follows later and is waited for.
    EXPECT_FALSE(app->dashboard()->popover());
    EXPECT_EQ(app->dashboard()->sidePanel(), items.front().selection());
    auto* side = find("dashboard-side-panel");
    ASSERT_NE(side, nullptr);
    EXPECT_TRUE(spinUntil([&] { return side->property("visible").toBool(); }, 5s));
    auto* close = find("dashboard-side-panel-close");
    ASSERT_NE(close, nullptr);
    QMetaObject::invokeMethod(close, "clicked");
    EXPECT_FALSE(app->dashboard()->sidePanel());
    // Hiding may trail the model as showing does, so visibility is polled again.
    EXPECT_TRUE(spinUntil([&] { return !side->property("visible").toBool(); }, 5s));
}

// A row of a panel shown at a glance ends in the mark, whose tooltip names it; the panel's
// body, like its header, has the panel's menu.
TEST_F(DashboardViews, TheGlanceMarkExplainsItselfAndThePanelBodyHasTheMenu) {
    app->startWithSamples();
    prepareEngine(*engine);
    engine->setInitialProperties({{"appModel", QVariant::fromValue(app.get())}});
    engine->load(mainWindowUrl());
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    // Unlike the test above, this one sends real mouse events, which need a window that is on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto items = app->hosts()->directory().dashboardItems();
    // Takes the first sample panel shown at a glance; the assertion below stops the test if the
    // samples have none.
    const auto glance = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.panel.glance; });
    ASSERT_NE(glance, items.end());
    const auto rowName = QStringLiteral("dashboard-panel-") + QString::fromStdString(glance->panel.title);
    ASSERT_TRUE(spinUntil([&] { return find(rowName) != nullptr; }, 5s));
    // Searched for inside this row, so a mark in another row cannot be taken for it.
    auto* mark = qobject_cast<QQuickItem*>(findItemNamed(qobject_cast<QQuickItem*>(find(rowName)), "dashboard-glance-mark"));
    ASSERT_NE(mark, nullptr);
    // A width above zero means the layout has run; the pointer position below is computed from it.
    ASSERT_TRUE(spinUntil([&] { return mark->isVisible() && mark->width() > 0; }, 5s));
    // ToolTip is an attached property, and its name resolves only with the imports of the mark's
    // own QML context, hence the third argument.
    const auto tip = [&](const char* name) { return QQmlProperty::read(mark, QString("ToolTip.") + name, qmlContext(mark)); };
    EXPECT_EQ(tip("text").toString(), "At a glance");
    // Hidden before the pointer arrives, so its appearance below is due to the hover.
    EXPECT_FALSE(tip("visible").toBool());
    // Mouse positions are window coordinates, so the centre of the mark is mapped from its own
    // coordinates to the scene.
    QTest::mouseMove(window, mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2)).toPoint());
    EXPECT_TRUE(spinUntil([&] { return tip("visible").toBool(); }, 5s));

    // The panel's menu, the same on the sidebar's row, the card's header and the card's body:
    // the divider after "Go to Workspace", then the pin and the glance toggle, each with its symbol.
    const auto menuAt = [&](QQuickItem* on, QPointF at) {
        // The right click is handed over as a function because the menu has to be opened during
        // the call that reads it. The point is relative to the item clicked on, and the picture's
        // name includes the item's object name, so the three menus get separate files.
        return drawnMenu(on, [&] { QTest::mouseClick(window, Qt::RightButton, {}, on->mapToScene(at).toPoint()); },
                         "dashboard-menu-" + on->objectName() + ".png");
    };
    // Each entry is its title followed by its symbol, and "-" stands for the divider.
    QStringList expected{"Remove from Dashboard pin.slash", "Show at a glance lock.iphone"};
    // Whether the chosen sample has a workspace depends on the sample data, so the expectation is
    // derived from the host instead of being fixed.
    if (glance->host->workspaceShowing(glance->panel)) expected = QStringList{"Go to Workspace arrow.forward.circle", "-"} + expected;
    auto* row = qobject_cast<QQuickItem*>(find(rowName));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(menuAt(row, QPointF(row->width() / 2, row->height() / 2)), expected);

    QMetaObject::invokeMethod(find(rowName), "clicked");
    auto* body = qobject_cast<QQuickItem*>(find("dashboard-panel-body-menu"));
    ASSERT_TRUE(spinUntil([&] {
        // Looked up again on each round: the body may not exist right after the click, and the
        // pointer from before the wait may be null.
        body = qobject_cast<QQuickItem*>(find("dashboard-panel-body-menu"));
        return body && body->isVisible() && body->width() > 0;
    }, 5s));
    EXPECT_EQ(menuAt(body, QPointF(body->width() / 2, 40)), expected);
    auto* header = qobject_cast<QQuickItem*>(find("dashboard-panel-header"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(menuAt(header, QPointF(24, header->height() / 2)), expected);
}

// ---- against the real mgd ----

// An agent of its own id playing `turns`, so each chat can end in another state.
void saveAgent(mgkit::testing::Daemon& d, mgkit::HostModel& m, const std::string& id, const std::string& turns) {
    namespace fs = std::filesystem;
    // The script lies beside the daemon's data folder, not in it: the id "working" gives
    // working.json there, and working.log next to it.
    const auto script = fs::path(d.data().toStdString()).parent_path() / (id + ".json");
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before an agent can read it.
    std::ofstream(script) << turns;
    // The command is node with the agent script, followed by the path of the turns and the path of
    // the log.
    mgkit::ProviderConfig config{id, id, true, mgkit::testing::node(),
                                 std::vector<std::string>{mgkit::testing::agentScript().string(), script.string(),
                                                          (script.parent_path() / (id + ".log")).string()},
                                 {}};
    mgkit::testing::await(m.saveProvider(config));
    // A finished save is not enough: the agent must also appear in the host model's list before a
    // chat is started with it.
    ASSERT_TRUE(spinUntil([&] {
        auto a = m.agents();
        return std::any_of(a.begin(), a.end(), [&](const mgkit::AgentDefinition& x) { return x.id == id; });
    }));
}

TEST(LiveDashboard, PinnedPanelsOfWorkingWaitingAndFinishedChatsShowAndLeaveWhenUnpinned) {
    mgkit::testing::Daemon d;
    QTemporaryDir dir;
    auto app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    auto* host = app->hosts()->add(d.localRecord(), true, true);
    // Everything after this goes through the connection, so it has to be up first.
    ASSERT_TRUE(spinUntil([&] { return host->isConnected(); }, 30s));
    // The turn says something and then hangs, so it never ends and the chat keeps working.
    saveAgent(d, *host, "working", R"({"turns": [[{"text": "on it"}, {"hang": true}]]})");
    saveAgent(d, *host, "waiting",
              R"({"turns": [[{"permission": {"toolCall": {"toolCallId": "t1", "title": "Edit"},
                  "options": [{"optionId": "ok", "name": "Allow", "kind": "allow_once"}]}}]]})");
    // One text and the turn is over, which leaves the chat idle. The agent above asks for a
    // permission that nobody here gives, so its chat keeps waiting for input.
    saveAgent(d, *host, "finished", R"({"turns": [[{"text": "done"}]]})");

    // The agent's side: panels come from a connection of their own, as the agents' tool sends them.
    mgd::rpc_testing::Client agentSide(d.url().toString().toStdString(), d.token());
    // The agent's id also goes into the panel's title, and the activity is the state its chat
    // should settle in. The session's id is filled in by the loop.
    struct Chat {
        const char* agent;
        mgkit::AgentActivity activity;
        std::string id;
    } chats[] = {{"working", mgkit::AgentActivity::Working, {}},
                 {"waiting", mgkit::AgentActivity::NeedsInput, {}},
                 {"finished", mgkit::AgentActivity::Idle, {}}};
    for (auto& c : chats) {
        c.id = mgkit::testing::await(host->createSession(std::nullopt, c.agent, std::nullopt)).id;
        mgkit::testing::await(host->prompt(c.id, {mg_proto::domain::prompt::Text{"go"}}));
        // The panel is scoped to the chat just made and pinned from the start; for the first chat
        // the title is "Status of working".
        auto made = std::string(R"({"scope":{"kind":"chat","sessionId":")" + c.id + R"("},"title":"Status of )" +
                                          c.agent + R"(","purpose":"How it goes","body":{"type":"column","children":[]},"pinned":true})");
        const auto request = "{\"method\":\"panelCreate\",\"params\":{\"panel\":" + made + "}}";
        // The text is parsed into a typed request before it is sent. The panels are created one
        // after another, in the order of the table, which is the order of the rows checked below.
        agentSide.call(mg_proto::messages::read_nested_request(mg_proto::json::parse(request), mg_proto::json::ReadContext{}));
    }
    // Checked after all three chats have started, so the working and the waiting one must hold
    // their states while the others run.
    for (const auto& c : chats)
        EXPECT_TRUE(spinUntil([&] { return host->sessions().at(c.id).activity == c.activity; }, 20s)) << c.agent;

    DashboardSection section;
    section.setAppModel(app.get());
    // The panels were made over the other connection and reach this app through its own, so the
    // rows are waited for.
    ASSERT_TRUE(spinUntil([&] { return section.rows()->rowCount() == 3; }, 10s));
    auto* rows = section.rows();
    const int title = rows->roleNames().key("title"), location = rows->roleNames().key("location");
    EXPECT_EQ(rows->data(rows->index(0), title).toString(), "Status of working");
    EXPECT_EQ(rows->data(rows->index(2), title).toString(), "Status of finished");
    EXPECT_TRUE(rows->data(rows->index(1), location).toString().startsWith(host->hostNameText()));

    // The card of the waiting chat's panel, in the popover; its unpin removes the row and
    // closes the popover.
    section.open(1);
    {
        // The window shows the card, the popover and, moved there, the side panel.
        QQmlApplicationEngine engine;
        prepareEngine(engine);
        engine.setInitialProperties({{"appModel", QVariant::fromValue(app.get())}});
        engine.load(mainWindowUrl());
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        // Row 0 goes into the side panel while the popover holds row 1, so the window shows two
        // cards of different panels.
        app->dashboard()->setSidePanel(DashboardSelection{host->id(), rows->data(rows->index(0), rows->roleNames().key("panelId")).toString().toStdString()});
        ASSERT_TRUE(spinUntil([&] { return findIn(engine, "dashboard-detach") != nullptr; }, 10s));
        EXPECT_TRUE(spinUntil([&] { return findIn(engine, "dashboard-side-panel")->property("visible").toBool(); }, 10s));
        // MG_TEST_SHOTS names a folder for a picture of it, to look at.
        if (auto shots = qEnvironmentVariable("MG_TEST_SHOTS"); !shots.isEmpty()) {
            auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
            mgkit::testing::spinFor(1500ms);
            window->grabWindow().save(shots + "/dashboard-live.png");
        }
    }
    section.open(1); // the window's popover closed with the window
    DashboardPanelCard card;
    card.setAppModel(app.get());
    // The ids come from the popover's state, so the card also checks that open(1) picked the
    // waiting chat's panel.
    card.setHostId(app->dashboard()->popoverHostId());
    card.setPanelId(app->dashboard()->popoverPanelId());
    ASSERT_TRUE(card.found());
    EXPECT_EQ(card.title(), "Status of waiting");
    EXPECT_FALSE(card.canGoToWorkspace()); // a free chat's panel: no workspace shows it
    // This host is connected, so the unpin succeeds and the location does not turn into an error.
    mgkit::testing::await(card.togglePinned());
    EXPECT_FALSE(card.locationIsError());
    // The row leaves when the change comes back from the daemon. The popover is checked only after
    // that, since it closes on the same change.
    EXPECT_TRUE(spinUntil([&] { return rows->rowCount() == 2; }, 10s));
    EXPECT_FALSE(app->dashboard()->popover());
    // The app goes while the section and the card still exist, so both have to cope with losing
    // their model before they are destroyed. It also goes before the daemon, which was declared
    // first.
    app.reset();
}

} // namespace
} // namespace mgdesktop::testing
