// The desktop sidebar in the main window, offscreen, against the real mgd: an added project's
// workspace is a row at once, clicking it opens the workspace, the arrow keys move among
// workspace rows, the search finds it and opening a result ends the search; and the sidebar
// model's rules over a fixture host.
#include <filesystem>
#include <set>

#include <QJSValue>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "MGDesktop/Sidebar/SidebarSectionLayout.hpp"
#include "MGDesktop/Sidebar/SidebarViewOptions.hpp"
#include "MGDesktop/Sheets/AddProjectModel.hpp"
#include "MGKit/Search/SearchModel.hpp"
#include "MGKit/Transcript/TranscriptReveal.hpp"
#include "agent_support.hpp"
#include "app_fixture.hpp"
#include "git_support.hpp"
#include "mgd/tests/rpc/client.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::testing::spinFor;
using Sidebar = ViewFixture;

TEST_F(Sidebar, AnAddedProjectIsARowAtOnceAndAClickOpensItsWorkspace) {
    auto* root = load(mainWindowUrl());
    ASSERT_NE(root, nullptr);
    ASSERT_NE(localHost(), nullptr);
    ASSERT_NE(awaitItem("sidebar-empty"), nullptr);
    EXPECT_TRUE(find("sidebar-empty")->property("visible").toBool());

    click(find("add-project-button"));
    auto* sheet = find("add-project-sheet");
    ASSERT_TRUE(spinUntil([&] { return sheet->property("visible").toBool(); }, 5s));
    auto* add = sheet->property("model").value<AddProjectModel*>();
    add->setPath(gitRepository(box_.path() + "/gecko"));
    click(find("add-project-confirm"));
    ASSERT_NE(awaitItem("workspace-row-main"), nullptr);
    EXPECT_NE(find("sidebar-group-gecko"), nullptr);
    EXPECT_FALSE(find("sidebar-empty")->property("visible").toBool());

    // Once the sheet is done, clearing its selection and clicking the row opens it again.
    auto* sidebar = sidebarOf(root);
    ASSERT_NE(sidebar, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 10s));
    ASSERT_EQ(localHost()->workspaces().size(), 1u);
    const auto workspaceId = QString::fromStdString(localHost()->workspaces().begin()->first);
    app_->clearSelection();
    EXPECT_EQ(app_->detailRoute(), "empty");
    const int row = sidebar->lines()->indexOf("item:local/" + workspaceId);
    ASSERT_GE(row, 0);
    sidebar->activate(row);
    EXPECT_EQ(app_->detailRoute(), "workspace");
    EXPECT_TRUE(sidebar->lines()->get(row).value("selected").toBool());
    EXPECT_NE(awaitItem("sidebar-selection"), nullptr);

    // The menu key opens the selected workspace's menu just under its row.
    {
        auto* lanes = qobject_cast<QQuickItem*>(find("sidebar-lanes"));
        ASSERT_NE(lanes, nullptr);
        lanes->forceActiveFocus();
        QTest::keyClick(lanes->window(), Qt::Key_Menu);
        auto* menu = awaitItem("context-menu");
        ASSERT_NE(menu, nullptr);
        auto* line = qobject_cast<QQuickItem*>(find("workspace-row-main"));
        ASSERT_NE(line, nullptr);
        const auto under = line->mapToScene(QPointF(0, line->height()));
        auto* parent = menu->property("parent").value<QQuickItem*>();
        const auto at = parent->mapToScene(QPointF(menu->property("x").toReal(), menu->property("y").toReal()));
        EXPECT_NEAR(at.x(), under.x(), 2);
        EXPECT_NEAR(at.y(), under.y(), 2);
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(spinUntil([&] { return find("context-menu") == nullptr; }));
    }

    // The section buttons show the first of their forms that fits, never more than the row holds.
    auto* sections = qobject_cast<QQuickItem*>(find("sidebar-sections"));
    ASSERT_NE(sections, nullptr);
    auto* chats = qobject_cast<QQuickItem*>(find("sidebar-chats"));
    ASSERT_NE(chats, nullptr);
    const auto form = sections->parentItem()->property("layout").toMap();
    EXPECT_LE(sections->implicitWidth(), sections->width() + 0.5)
        << form.value("name").toString().toStdString() << " of "
        << QJsonDocument::fromVariant(sections->parentItem()->property("widths").value<QJSValue>().toVariant()).toJson().toStdString();
    EXPECT_EQ(find("sidebar-chats-shortcut")->property("visible").toBool(), form.value("shortcut").toBool()) << form.value("name").toString().toStdString();
    EXPECT_EQ(find("sidebar-chats-shortcut")->property("text").toString(), "Ctrl+1");
    EXPECT_EQ(find("sidebar-chats-title")->property("visible").toBool(), form.value("title").toBool());

    // The search: a workspace result, opened by Return, ends the search.
    auto* field = find("sidebar-search-field");
    ASSERT_NE(field, nullptr);
    // An empty field shows the shortcut's keys; with text, the button that empties it.
    auto* hint = find("sidebar-search-shortcut");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->property("text").toString(), "Ctrl+F");
    EXPECT_TRUE(hint->property("visible").toBool());
    EXPECT_EQ(field->property("placeholderText").toString(), "Search workspaces, chats, settings");
    sidebar->search()->setQuery("  ");
    ASSERT_TRUE(spinUntil([&] { return find("sidebar-search-clear")->property("visible").toBool(); }));
    EXPECT_FALSE(hint->property("visible").toBool());
    click(find("sidebar-search-clear"));
    EXPECT_EQ(sidebar->search()->query(), "");
    EXPECT_TRUE(hint->property("visible").toBool());
    app_->clearSelection();
    sidebar->search()->setQuery("gecko");
    ASSERT_TRUE(spinUntil([&] { return find("sidebar-search-results")->property("visible").toBool(); }));
    ASSERT_NE(awaitItem("search-result-workspace:local/" + workspaceId), nullptr);
    sidebar->openHighlighted();
    EXPECT_EQ(app_->detailRoute(), "workspace");
    EXPECT_FALSE(sidebar->search()->isActive());
    EXPECT_TRUE(find("sidebar-lanes")->property("visible").toBool());
}

// A chat's search hit opens the chat where it lives and asks its transcript to reveal the hit:
// a workspace chat in its workspace's tab, a free chat in the Chats section.
TEST_F(Sidebar, AChatHitOpensItsChatRevealedAtTheMatchedEntry) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    // Each chat's agent answers its second prompt with the word searched for.
    ASSERT_TRUE(saveScriptedAgent(*host, std::filesystem::path(box_.path().toStdString()) / "agent.json",
                                  R"({"turns": [[{"text": "Nothing yet."}], [{"text": "The okapi hides in the forest."}]]})"));
    await(host->addProject(gitRepository(box_.path() + "/gecko").toStdString()));
    ASSERT_TRUE(spinUntil([&] { return !host->workspaces().empty(); }, 10s));
    const auto workspaceId = host->workspaces().begin()->first;
    const auto inWorkspace = await(host->createSession(workspaceId, "scripted", std::nullopt)).id;
    const auto free = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
    const auto say = [&](const std::string& chat, const char* text) {
        await(host->prompt(chat, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{text}}}));
    };
    for (const auto& chat : {inWorkspace, free}) {
        say(chat, "first a warm-up");
        say(chat, "and now?");
    }

    // Both answers are in the host's journals before the search starts.
    for (int i = 0; i < 100 && await(host->searchChats("okapi", 0, 20)).hits.size() < 2; ++i) QTest::qWait(200);
    DesktopSidebarModel sidebar;
    sidebar.setAppModel(app_.get());
    sidebar.search()->setQuery("okapi");
    const auto hitOf = [&](const std::string& chat) -> std::optional<mgkit::SearchResult> {
        for (const auto& r : sidebar.search()->visibleResults())
            if (r.id.starts_with("chat:local/" + chat + "/") && !r.id.ends_with("/title")) return r;
        return std::nullopt;
    };
    const auto shown = [&] {
        std::string out;
        for (const auto& r : sidebar.search()->visibleResults()) out += r.id + " ";
        return out;
    };
    ASSERT_TRUE(spinUntil([&] { return hitOf(inWorkspace) && hitOf(free); }, 20s)) << shown();
    const auto seqOf = [](const mgkit::SearchResult& r) { return std::stoll(r.id.substr(r.id.rfind('/') + 1)); };

    const auto workspaceHit = *hitOf(inWorkspace);
    sidebar.openResult(QString::fromStdString(workspaceHit.id));
    EXPECT_EQ(app_->detailRoute(), "workspace");
    ASSERT_TRUE(app_->selection());
    EXPECT_EQ(app_->selection()->workspaceId, workspaceId);
    ASSERT_EQ(app_->reveal()->pending().count(inWorkspace), 1u);
    EXPECT_EQ(app_->reveal()->pending().at(inWorkspace), seqOf(workspaceHit));
    EXPECT_GT(seqOf(workspaceHit), 0); // not the chat's first entry
    EXPECT_FALSE(sidebar.search()->isActive());

    sidebar.search()->setQuery("okapi");
    ASSERT_TRUE(spinUntil([&] { return hitOf(free).has_value(); }, 20s));
    const auto freeHit = *hitOf(free);
    sidebar.openResult(QString::fromStdString(freeHit.id));
    ASSERT_TRUE(app_->selectedFreeChat());
    EXPECT_EQ(app_->selectedFreeChat()->sessionId, free);
    ASSERT_EQ(app_->reveal()->pending().count(free), 1u);
    EXPECT_EQ(app_->reveal()->pending().at(free), seqOf(freeHit));
}

// A running sub-agent's row, clicked in the sidebar: its parent chat opens in its workspace with
// the sub-agent expanded in the chat's tray.
TEST_F(Sidebar, ASubagentRowOpensItsChatWithTheSubagentRevealed) {
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(saveScriptedAgent(*host, std::filesystem::path(box_.path().toStdString()) / "agent.json",
                                  R"({"turns": [[{"update": {"sessionUpdate": "subagent_spawned", "sessionId": "X",
                                                             "title": "Explore", "task": "Find files"}},
                                                 {"update": {"sessionUpdate": "subagent_update", "sessionId": "X",
                                                             "state": {"state": "running"}}},
                                                 {"hang": "untilCancel"}]]})"));
    await(host->addProject(gitRepository(box_.path() + "/gecko").toStdString()));
    ASSERT_TRUE(spinUntil([&] { return !host->workspaces().empty(); }, 10s));
    const auto workspaceId = host->workspaces().begin()->first;
    const auto chat = await(host->createSession(workspaceId, "scripted", std::nullopt)).id;
    await(host->prompt(chat, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"explore"}}}));

    auto* root = load(mainWindowUrl());
    ASSERT_NE(root, nullptr);
    auto* window = qobject_cast<QQuickWindow*>(root);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    app_->showChats(); // somewhere else first
    QQuickItem* row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        row = qobject_cast<QQuickItem*>(find("subagent-node-Explore"));
        return row && row->isVisible() && row->width() > 0;
    }, 30s));
    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());

    EXPECT_EQ(app_->detailRoute(), "workspace");
    ASSERT_TRUE(app_->selection());
    EXPECT_EQ(app_->selection()->workspaceId, workspaceId);
    EXPECT_TRUE(spinUntil([&] { return host->selectedTab(workspaceId) == mgkit::WorkspaceTab::session(chat); }, 10s));
    // The chat's transcript takes the request and expands the sub-agent in its tray.
    QObject* tray = nullptr;
    EXPECT_TRUE(spinUntil([&] {
        tray = find("subagent-tray");
        auto* model = tray ? tray->property("tray").value<QObject*>() : nullptr;
        return model && model->property("expandedId").toString() == "X";
    }, 20s));
    EXPECT_TRUE(app_->reveal()->pendingSubagents().empty());
    auto* detail = find("subagent-detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(spinUntil([&] { return detail->property("visible").toBool(); }, 5s));
    await(host->cancel(chat));
}

// What the lanes draw of each line once their motion is over: a line left half faded, half
// folded or away from its slot shows here, though the model has it.
struct DrawnLine {
    QString name;
    qreal opacity = 0;
    qreal fold = 0;
    qreal y = 0;
    qreal height = 0;
};

std::vector<DrawnLine> drawnLines(QQuickItem* lanes) {
    std::vector<DrawnLine> out;
    const int count = lanes->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(lanes, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
        if (!row) break;
        out.push_back({row->property("identifier").toString(), row->opacity(), row->property("fold").toReal(), row->y(), row->height()});
    }
    return out;
}

// Every line whole and in its slot, one under the other with no gap; what is wrong, line by line.
std::string linesOutOfPlace(const std::vector<DrawnLine>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        const qreal expectedY = i == 0 ? lines[0].y : lines[i - 1].y + lines[i - 1].height;
        if (l.opacity < 0.99 || l.fold < 0.99 || std::abs(l.y - expectedY) > 0.5)
            out += l.name.toStdString() + ": opacity " + std::to_string(l.opacity) + ", fold " + std::to_string(l.fold) + ", y " +
                   std::to_string(l.y) + " where " + std::to_string(expectedY) + "\n";
    }
    return out;
}

// Another client makes three workspaces in a burst, then moves all three into the review lane at
// once: each new row and the lane's header end whole in their slots, not faded over a gap.
TEST_F(Sidebar, RowsThatArriveOrMoveTogetherEndWholeInTheirPlace) {
    auto* root = load(mainWindowUrl());
    ASSERT_NE(root, nullptr);
    auto* host = localHost();
    ASSERT_NE(host, nullptr);
    const auto project = await(host->addProject(gitRepository(box_.path() + "/burst").toStdString()));
    ASSERT_NE(awaitItem("workspace-row-main"), nullptr);
    auto* lanes = qobject_cast<QQuickItem*>(find("sidebar-lanes"));
    ASSERT_NE(lanes, nullptr);
    ASSERT_TRUE(spinUntil([&] { return lanes->property("filled").toBool(); }, 5s));
    mgkit::testing::spinFor(800ms);

    auto phone = otherClient(*app_, "phone");
    const std::vector<std::string> branches{"one", "two", "three"};
    std::vector<mgkit::testing::Started<mgkit::Workspace>> making;
    for (const auto& b : branches) making.emplace_back(phone->request<mgkit::Workspace>(mgkit::HostRequest::workspaceCreate(project.id, b, std::nullopt)));
    std::vector<std::string> made;
    for (auto& m : making) made.push_back(m.get().id);
    for (const auto& b : branches) ASSERT_NE(awaitItem(QString::fromStdString("workspace-row-" + b)), nullptr) << b;
    mgkit::testing::spinFor(1500ms);
    auto lines = drawnLines(lanes);
    EXPECT_EQ(lines.size(), std::size_t(lanes->property("count").toInt()));
    EXPECT_EQ(linesOutOfPlace(lines), "");

    // All three into the review lane at once, as agents that finish together put them.
    std::vector<mgkit::testing::Started<mgkit::JSONValue>> moving;
    for (const auto& id : made) {
        mgkit::WorkspacePatch patch;
        patch.status = std::optional<mg_proto::domain::WorkspaceStatus>(mg_proto::domain::WorkspaceStatus::Review);
        moving.emplace_back(phone->send(mgkit::HostRequest::workspaceUpdate(id, patch)));
    }
    for (auto& m : moving) m.get();
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& id : made)
            if (host->workspaces().at(id).status != mg_proto::domain::WorkspaceStatus::Review) return false;
        return find("sidebar-group-Review") != nullptr;
    }, 10s));
    mgkit::testing::spinFor(1500ms);
    lines = drawnLines(lanes);
    EXPECT_EQ(linesOutOfPlace(lines), "");
    const auto review = std::find_if(lines.begin(), lines.end(), [](const DrawnLine& l) { return l.name == "sidebar-group-Review"; });
    ASSERT_NE(review, lines.end());
    EXPECT_GT(review->height, 0);
}

TEST(SidebarSections, TheButtonsTakeTheFirstFormThatFitsAndTheirShortcutsTheLinuxWay) {
    using L = SidebarSectionLayout;
    using Ls = SidebarSectionLayouts;
    // Rows measured in each form, most first.
    const std::vector<double> widths{400, 240, 300, 150, 120};
    struct Case {
        double available;
        L form;
    } cases[] = {{500, L::titledWithKeys}, {400, L::titledWithKeys}, {290, L::iconWithKeys}, {200, L::iconOnly}, {100, L::compact}};
    for (const auto& c : cases) EXPECT_EQ(Ls::firstFitting(widths, c.available), c.form) << c.available;
    struct Parts {
        L form;
        bool title, keys;
    } parts[] = {{L::titledWithKeys, true, true}, {L::iconWithKeys, false, true}, {L::titled, true, false}, {L::iconOnly, false, false}, {L::compact, false, false}};
    for (const auto& p : parts) {
        EXPECT_EQ(Ls::showsTitle(p.form), p.title) << Ls::name(p.form).toStdString();
        EXPECT_EQ(Ls::showsShortcut(p.form), p.keys) << Ls::name(p.form).toStdString();
        EXPECT_TRUE(Ls::showsIcon(p.form, false));
        EXPECT_EQ(Ls::showsIcon(p.form, true), p.form != L::compact);
    }
    EXPECT_EQ(DesktopSidebarModel::fittingSectionLayout({400, 240, 300, 150, 120}, 290), 1);
    EXPECT_EQ(DesktopSidebarModel::searchShortcut(), "Ctrl+F");
    EXPECT_EQ(DesktopSidebarModel::searchHelp(), "Search (Ctrl+F)");
}

struct SidebarRules : AppFixture {
    DesktopSidebarModel model;
    SidebarRules() {
        for (auto& w : snapshot_.workspaces) w.status = mgkit::WorkspaceStatus::Doing;
        snapshot_.workspaces[1].status = mgkit::WorkspaceStatus::Review;
        apply();
        model.setAppModel(app_.get());
        model.lines()->refresh();
    }
    std::vector<QString> rowIds() {
        std::vector<QString> out;
        for (int i = 0; i < model.lines()->count(); ++i) out.push_back(model.lines()->get(i).value("itemId").toString());
        return out;
    }
    int row(const QString& identifier) {
        for (int i = 0; i < model.lines()->count(); ++i)
            if (model.lines()->get(i).value("identifier").toString() == identifier) return i;
        return -1;
    }
};

// The Chats button carries the states of the free chats (a working one: "doing"); Inbox and
// Friends never any.
TEST_F(SidebarRules, SectionButtonsCarryTheActivityOfTheirSection) {
    for (auto& s : snapshot_.sessions)
        if (s.id == "F") s.activity = mgkit::AgentActivity::Working;
    apply();
    ASSERT_TRUE(spinUntil([&] { return model.sections()[0].value("states").toStringList().contains("doing"); }));
    const auto sections = model.sections();
    ASSERT_EQ(sections.size(), 4u);
    const auto chats = sections[0];
    EXPECT_TRUE(chats.value("states").toStringList().contains("doing")) << chats.value("states").toStringList().join(",").toStdString();
    EXPECT_FALSE(chats.value("statesLabel").toString().isEmpty());
    for (int i : {2, 3}) EXPECT_TRUE(sections[std::size_t(i)].value("states").toStringList().isEmpty()) << i;
    EXPECT_FALSE(chats.value("attention").toBool());
}

TEST_F(SidebarRules, EachSectionTakesItsShortcutsTitleKeysAndHelpAndItsScreensSymbol) {
    const auto sections = model.sections();
    ASSERT_EQ(sections.size(), 4u);
    struct Case {
        const char *id, *title, *keys, *symbol;
    } cases[] = {{"chats", "Chats", "Ctrl+1", "bubble.left.and.bubble.right"},
                 {"schedules", "Schedules", "Ctrl+2", "clock.arrow.circlepath"},
                 {"inbox", "Inbox", "Ctrl+3", "tray"},
                 {"friends", "Friends", "Ctrl+4", "person.2"}};
    for (int i = 0; i < 4; ++i) {
        const auto& s = sections[std::size_t(i)];
        EXPECT_EQ(s.value("id"), cases[i].id);
        EXPECT_EQ(s.value("symbol"), cases[i].symbol);
        EXPECT_EQ(s.value("title"), cases[i].title);
        EXPECT_EQ(s.value("keys"), cases[i].keys);
        EXPECT_EQ(s.value("help"), QString::fromLatin1(cases[i].title) + " (" + cases[i].keys + ")");
    }
}

TEST_F(SidebarRules, ArrowKeysMoveAmongWorkspaceRowsOnly) {
    // Nothing selected: down takes the first workspace row, up the last.
    struct Case {
        std::optional<std::string> from;
        int step;
        std::string to;
    } cases[] = {{std::nullopt, 1, "A"}, {std::nullopt, -1, "B"}, {"A", -1, "A"}, {"B", 1, "B"}, {"A", 1, "C"}};
    // Lanes: doing (A, C) then review (B).
    for (const auto& c : cases) {
        if (c.from) app_->setSelection(sel(c.from->c_str()));
        else app_->clearSelection();
        EXPECT_TRUE(model.moveSelection(c.step));
        ASSERT_TRUE(app_->selection());
        EXPECT_EQ(app_->selection()->workspaceId, c.to) << (c.from ? *c.from : "none") << " by " << c.step;
    }
}

TEST_F(SidebarRules, MenusOfferWhatAppliesAndFailuresReachTheCommandError) {
    auto ids = [&](int r) {
        QStringList out;
        for (const auto& e : model.menu(r)) out << e.toMap().value("id").toString();
        return out;
    };
    const int review = row("sidebar-group-Review");
    ASSERT_GE(review, 0);
    EXPECT_EQ(ids(review), (QStringList{"markAllDone", ""}));
    ASSERT_GE(row("sidebar-group-Doing"), 0);
    EXPECT_EQ(ids(row("sidebar-group-Doing")), QStringList{});
    EXPECT_TRUE(ids(row("sidebar-group-proj")).contains("pinProject"));
    EXPECT_EQ(ids(row("workspace-row-feature")).front(), "markDone");

    // The host is not connected: the request fails and says so.
    model.trigger(review, "markAllDone");
    ASSERT_TRUE(spinUntil([&] { return !app_->commandError().isEmpty(); }, 10s));
    EXPECT_TRUE(app_->commandError().startsWith("Could not mark the workspaces as done: "));
}

TEST_F(SidebarRules, OnlyTopLevelLaneHeadersDragAndTheDragShowsTheNewOrder) {
    const int review = row("sidebar-group-Review");
    ASSERT_GE(review, 0);
    EXPECT_TRUE(model.canDragLane(review));
    EXPECT_FALSE(model.canDragLane(row("sidebar-group-proj")));
    EXPECT_FALSE(model.canDragLane(row("workspace-row-feature")));
    std::function<void()> settle;
    model.after = [&](std::chrono::milliseconds, std::function<void()> f) { settle = std::move(f); };
    model.dragLane(review, -10000); // clamped to the top
    EXPECT_EQ(model.lines()->get(0).value("identifier").toString(), "sidebar-group-Review");
    model.dropLane();
    // Settling: dropped, no longer lifted, until the pause ends.
    ASSERT_TRUE(model.lines()->reorder());
    EXPECT_TRUE(model.lines()->reorder()->isDropped());
    EXPECT_EQ(model.lines()->reorder()->liftOffset(), 0);
    ASSERT_TRUE(settle);
    // A new drag within the pause lifts afresh, and the old settle leaves it alone.
    model.dragLane(row("sidebar-group-Review"), 5);
    EXPECT_FALSE(model.lines()->reorder()->isDropped());
    settle();
    ASSERT_TRUE(model.lines()->reorder());
    settle = {};
    model.dropLane();
    ASSERT_TRUE(settle);
    settle();
    EXPECT_FALSE(model.lines()->reorder());

    // The host cannot take the new lane order: the failure shows.
    model.dragLane(row("sidebar-group-Review"), -10000);
    model.dropLane();
    ASSERT_TRUE(spinUntil([&] { return !app_->commandError().isEmpty(); }, 10s));
    EXPECT_TRUE(app_->commandError().startsWith("Could not save the lane order: ")) << app_->commandError().toStdString();
}

TEST_F(SidebarRules, ViewOptionsStoreEachEditAndKeepAViewsNameUntilItIsSaved) {
    SidebarViewOptions options;
    options.setAppModel(app_.get());
    auto& d = app_->hosts()->directory();
    const auto first = options.levels().front().toMap().value("id").toString();
    EXPECT_FALSE(options.levels().front().toMap().value("canMoveUp").toBool());
    options.setLevelKey(first, "tag");
    options.setLevelOrder(first, "recent");
    options.moveLevel(first, 1);
    options.moveLevel(first, 10); // not possible: nothing changes
    options.addLevel();
    options.setItemOrder("manual");
    options.setItemOrder("sideways");
    options.setSwitch("status-done", false);
    options.setSwitch("folders-workspace", false);
    const auto def = d.definition();
    ASSERT_EQ(def.levels.size(), 5u);
    EXPECT_EQ(def.levels[1].key, mgkit::GroupKey::tag);
    EXPECT_EQ(def.levels[1].order, mgkit::GroupOrder::recent);
    EXPECT_EQ(def.levels[4].key, mgkit::GroupKey::status); // the first key no level uses now
    EXPECT_EQ(def.itemOrder, mgkit::ItemOrder::manual);
    EXPECT_FALSE(def.shows(mgkit::WorkspaceStatus::Done));
    EXPECT_EQ(d.appearance().hiddenFolders, std::set<mgkit::FolderKind>{mgkit::FolderKind::workspace});
    // The rows follow the stored definition.
    model.lines()->refresh();
    EXPECT_GE(row("sidebar-group-Untagged"), 0);

    // The host cannot take the view: its name stays and the failure shows.
    options.setNewViewName("  Mine ");
    EXPECT_TRUE(options.canSave());
    options.saveView();
    ASSERT_TRUE(spinUntil([&] { return !options.saving(); }, 10s));
    EXPECT_EQ(options.newViewName(), "  Mine ");
    EXPECT_TRUE(app_->commandError().startsWith("Could not save the view: "));
}

TEST_F(SidebarRules, TheEditorsSectionsHoldTheirSwitchesAndResetLeavesWhatRowsShow) {
    SidebarViewOptions options;
    options.setAppModel(app_.get());
    struct Section {
        const char* title;
        QStringList ids;
        bool sortPicker;
        const char* setting;
    } expected[] = {{"Workspaces", {"pinnedFirst", "hideMainCheckouts", "tabsInTree"}, true, ""},
                    {"Show on workspaces", {"row-info-host", "row-info-unity"}, false, ""},
                    {"Folders", {"folders-project", "folders-workspace"}, false, ""},
                    {"Show statuses", {"status-doing", "status-review", "status-done"}, false, "showStatuses"}};
    const auto sections = options.sections();
    ASSERT_EQ(sections.size(), static_cast<qsizetype>(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto s = sections[static_cast<qsizetype>(i)].toMap();
        EXPECT_EQ(s.value("title"), expected[i].title);
        EXPECT_EQ(idsOf(s.value("switches").toList()), expected[i].ids) << expected[i].title;
        EXPECT_EQ(s.value("sortPicker").toBool(), expected[i].sortPicker) << expected[i].title;
        EXPECT_EQ(s.value("setting"), expected[i].setting) << expected[i].title;
    }
    EXPECT_EQ(sections[0].toMap().value("switches").toList()[2].toMap().value("objectName"), "tabs-in-tree-toggle");

    // Reset brings the standard grouping, order and filters back, and leaves the row details and
    // folder kinds as they were.
    const auto& d = app_->hosts()->directory();
    options.removeLevel(options.levels().front().toMap().value("id").toString());
    options.setItemOrder("name");
    for (const char* id : {"pinnedFirst", "hideMainCheckouts", "status-done", "row-info-unity", "folders-project"}) options.setSwitch(id, false);
    options.setSwitch("hideMainCheckouts", true);
    options.setSwitch("tabsInTree", !mgkit::SidebarDefinition::standard().showsTabsInTree);
    ASSERT_NE(d.definition(), mgkit::SidebarDefinition::standard());
    options.resetToDefault();
    EXPECT_EQ(d.definition(), mgkit::SidebarDefinition::standard());
    EXPECT_EQ(d.appearance().hiddenRowInfo, std::set<mgkit::RowInfo>{mgkit::RowInfo::unity});
    EXPECT_EQ(d.appearance().hiddenFolders, std::set<mgkit::FolderKind>{mgkit::FolderKind::project});
}

TEST(SidebarLevelRows, TheRowWhoseCentreIsNearestWinsAndATieGoesUp) {
    const std::vector<double> centres{10, 50, 90};
    struct Case {
        double y;
        int row;
    } cases[] = {{-40, 0}, {10, 0}, {30, 0}, {30.5, 1}, {70, 1}, {71, 2}, {400, 2}};
    for (const auto& c : cases) EXPECT_EQ(SidebarViewOptions::nearestRow(centres, c.y), c.row) << c.y;
    EXPECT_EQ(SidebarViewOptions::nearestRow({}, 5), -1);
}

TEST_F(SidebarRules, ALevelDraggedByItsHandleFollowsThePointerRowByRowAndItsMenuMovesIt) {
    SidebarViewOptions options;
    options.setAppModel(app_.get());
    auto ids = [&] {
        QStringList out;
        for (const auto& l : options.levels()) out << l.toMap().value("id").toString();
        return out;
    };
    const auto start = ids();
    ASSERT_EQ(start.size(), 4);
    const QVariantList centres{10, 50, 90, 130};

    // Nearest the third row's centre: the first level goes there, dimmed while it is dragged.
    options.dragLevel(start[0], 95, centres);
    EXPECT_EQ(ids(), (QStringList{start[1], start[2], start[0], start[3]}));
    EXPECT_EQ(options.draggedLevel(), start[0]);
    EXPECT_TRUE(options.levels()[2].toMap().value("dragged").toBool());
    EXPECT_FALSE(options.levels()[0].toMap().value("dragged").toBool());
    // The same drag back above the first row; centres measured for other rows move nothing.
    options.dragLevel(start[0], -20, centres);
    EXPECT_EQ(ids(), start);
    options.dragLevel(start[0], 130, {10, 50});
    EXPECT_EQ(ids(), start);
    // The end lets go and writes nothing more.
    options.endLevelDrag();
    EXPECT_EQ(options.draggedLevel(), "");
    EXPECT_EQ(ids(), start);

    // The menu: the first row cannot go up, the last not down; removing always works.
    auto enabled = [&](const QString& level) {
        QList<bool> out;
        for (const auto& e : options.levelMenu(level)) out << e.toMap().value("enabled").toBool();
        return out;
    };
    EXPECT_EQ(idsOf(options.levelMenu(start[0])), (QStringList{"moveUp", "moveDown", "remove"}));
    EXPECT_EQ(enabled(start[0]), (QList<bool>{false, true, true}));
    EXPECT_EQ(enabled(start[3]), (QList<bool>{true, false, true}));
    options.performOnLevel(start[0], "moveDown");
    EXPECT_EQ(ids(), (QStringList{start[1], start[0], start[2], start[3]}));
    options.performOnLevel(start[2], "remove");
    EXPECT_EQ(ids(), (QStringList{start[1], start[0], start[3]}));
}


// ---- the section buttons while another client changes what they count ----


struct LiveSections : ViewFixture {
    mgkit::HostModel* host = nullptr;
    std::unique_ptr<DesktopSidebarModel> sidebar;
    std::unique_ptr<ToldSections> told;
    // Another client of the same host: it makes the changes while the sidebar is live.
    std::unique_ptr<mgd::rpc_testing::Client> other;

    void SetUp() override {
        ViewFixture::SetUp();
        host = localHost();
        ASSERT_NE(host, nullptr);
        const auto dir = std::filesystem::path(box_.path().toStdString());
        ASSERT_TRUE(saveScriptedAgent(*host, dir / "agent.json", R"({"turns": [[{"text": "done"}]]})"));
        // A second agent asks before it writes, and waits for the answer.
        ASSERT_TRUE(saveScriptedAgent(*host, dir / "asking.json", R"({"turns": [[{"permission": {"toolCall": {"toolCallId": "w1", "title": "Write", "kind": "edit"},
            "options": [{"optionId": "yes", "name": "Allow", "kind": "allow_once"}]}}, {"text": "written"}]]})",
                                      std::nullopt, "asking"));
        const auto& pairing = *app_->daemon().lastPairing();
        other = std::make_unique<mgd::rpc_testing::Client>("ws://127.0.0.1:" + std::to_string(pairing.port) + "/", pairing.token);
        watch();
    }
    void watch() {
        told.reset();
        sidebar = std::make_unique<DesktopSidebarModel>();
        sidebar->setAppModel(app_.get());
        told = std::make_unique<ToldSections>(sidebar->sectionsModel());
    }
    void TearDown() override {
        told.reset();
        sidebar.reset();
        other.reset();
        ViewFixture::TearDown();
    }
    mg_proto::json::Value call(const std::string& method, const std::string& params) {
        return other->call(mg_proto::messages::read_nested_request(
            mg_proto::json::parse(R"({"method":")" + method + R"(","params":)" + params + "}"), mg_proto::json::ReadContext{}));
    }
    // A free chat of that agent, prompted by the other client.
    std::string promptedFreeChat(const std::string& agent) {
        const auto id = call("sessionCreate", R"({"agentId":")" + agent + R"(","workspaceId":null})").find("id")->as_string();
        call("sessionPrompt", R"({"sessionId":")" + id + R"(","content":[{"type":"text","text":"go"}]})");
        return id;
    }
};

// Each change of what a button counts or marks, made by the other client or by the app itself,
// reaches that button and no other, with no navigation in between.
TEST_F(LiveSections, EachButtonFollowsItsSectionAsAnotherClientChangesIt) {
    const auto route = app_->detailRoute();
    std::string first, second, message;
    struct Step {
        const char* what;
        std::function<void()> change;
        SectionRow row;
        std::function<bool()> shown;
    };
    const Step steps[] = {
        {"a free chat's turn ends unread", [&] { first = promptedFreeChat("scripted"); }, chatsRow,
         [&] { return told->badge(chatsRow) == "1"; }},
        {"a second one ends unread", [&] { second = promptedFreeChat("scripted"); }, chatsRow,
         [&] { return told->badge(chatsRow) == "2"; }},
        {"one is archived", [&] { call("sessionArchive", R"({"sessionId":")" + first + R"("})"); }, chatsRow,
         [&] { return told->badge(chatsRow) == "1"; }},
        {"the other is read", [&] { call("sessionMarkRead", R"({"sessionId":")" + second + R"("})"); }, chatsRow,
         [&] { return told->badge(chatsRow).isEmpty(); }},
        {"a chat sends a message",
         [&] {
             message = call("inboxSend", R"({"sessionId":")" + second + R"(","title":"Found it","body":"here"})").find("id")->as_string();
         },
         inboxRow, [&] { return told->badge(inboxRow) == "1"; }},
        {"the app marks it read", [&] { await(host->setInboxRead(message, true)); }, inboxRow,
         [&] { return told->badge(inboxRow).isEmpty(); }},
        {"a free chat asks for permission", [&] { promptedFreeChat("asking"); }, chatsRow,
         [&] { return told->states(chatsRow).contains("needsInput"); }},
    };
    for (const auto& step : steps) {
        told->told.clear();
        step.change();
        ASSERT_TRUE(spinUntil(step.shown, 30s)) << step.what << ": " << told->badge(step.row).toStdString() << " "
                                                << told->states(step.row).join(",").toStdString();
        // Let the rest of the change arrive before looking at who was told.
        spinFor(300ms);
        EXPECT_EQ(told->told, std::set<int>{step.row}) << step.what;
    }
    EXPECT_EQ(app_->detailRoute(), route);
}

// A schedule's run started by the other client marks the Schedules button while it works and
// counts it once it ends unread.
TEST_F(LiveSections, AScheduleRunStartedElsewhereReachesTheSchedulesButton) {
    const auto project = await(host->addProject(gitRepository(box_.path() + "/repo").toStdString()));
    const auto schedule = await(host->createSchedule(scriptedSchedule(
        "Nightly", project.id, mg_proto::schedule::NewWorktreeTarget{},
        mg_proto::schedule::DailyFrequency{"03:00", mgkit::workdays()})));
    spinFor(300ms);
    EXPECT_EQ(told->badge(schedulesRow), "");
    told->told.clear();
    call("scheduleRunNow", R"({"scheduleId":")" + schedule.id + R"(","skipCheck":true})");
    ASSERT_TRUE(spinUntil([&] { return told->badge(schedulesRow) == "1"; }, 60s)) << told->badge(schedulesRow).toStdString();
    EXPECT_FALSE(told->told.contains(chatsRow));
    EXPECT_FALSE(told->told.contains(inboxRow));
}

// An app started while a message is unread shows it on the Inbox button at once.
TEST_F(LiveSections, AFreshAppCountsTheUnreadMessageWithoutASectionClicked) {
    const auto chat = promptedFreeChat("scripted");
    call("inboxSend", R"({"sessionId":")" + chat + R"(","title":"Left unread","body":"x"})");
    ASSERT_TRUE(spinUntil([&] { return told->badge(inboxRow) == "1"; }, 30s));
    told.reset();
    sidebar.reset();
    other.reset();
    restart();
    host = localHost();
    ASSERT_NE(host, nullptr);
    watch();
    EXPECT_TRUE(spinUntil([&] { return told->badge(inboxRow) == "1"; }, 30s)) << told->badge(inboxRow).toStdString();
    EXPECT_TRUE(spinUntil([&] { return told->badge(chatsRow) == "1"; }, 30s)) << told->badge(chatsRow).toStdString();
}

} // namespace
} // namespace mgdesktop::testing
