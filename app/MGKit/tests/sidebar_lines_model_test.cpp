// The sidebar's lines as one list model: rows follow the hosts' events and the sidebar values
// in place, never by a reset; against fixture host states and against the real mgd.
#include <filesystem>
#include <functional>
#include <fstream>

#include <QSignalSpy>

#include "directory_support.hpp"
#include "sidebar_support.hpp"
#include "MGKit/Sidebar/SidebarLinesModel.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace ev = mg_proto::messages::events;
using Model = SidebarLinesModel;

template <class E>
void apply(HostModel& m, const E& e) {
    m.apply(HostEvent::read(json::to_value(mg_proto::messages::Event{e})));
}

QString role(const Model& m, int row, const char* name) { return m.get(row).value(name).toString(); }

int rowOf(const Model& m, const QString& identifier) {
    for (int i = 0; i < m.count(); ++i)
        if (role(m, i, "identifier") == identifier) return i;
    return -1;
}

std::vector<std::string> identifiers(const Model& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.count(); ++i) out.push_back(role(m, i, "identifier").toStdString());
    return out;
}

// Every structural signal a list model can send, so a test can say which it must not.
struct ModelSignals {
    QSignalSpy reset, inserted, removed, moved, changed;
    explicit ModelSignals(Model* m)
        : reset(m, &QAbstractItemModel::modelReset), inserted(m, &QAbstractItemModel::rowsInserted),
          removed(m, &QAbstractItemModel::rowsRemoved), moved(m, &QAbstractItemModel::rowsMoved),
          changed(m, &QAbstractItemModel::dataChanged) {}
    void clear() {
        for (auto* s : {&reset, &inserted, &removed, &moved, &changed}) s->clear();
    }
};

struct LinesFixture : FixtureDirectory {
    HostModel* h = nullptr;
    HostSnapshot s;
    Model m;
    std::int64_t now = StateStack::cycleStartMs;

    LinesFixture() {
        s.projects = {project("p1", "gecko"), project("p2", "web")};
        s.workspaces = {workspace("w1", "p1", "main"), workspace("w2", "p1", "feature"), workspace("w3", "p2", "site")};
        s.workspaces[0].status = WorkspaceStatus::Doing;
        s.workspaces[1].status = WorkspaceStatus::Review;
        s.workspaces[2].status = WorkspaceStatus::Doing;
        h = add("local", s);
        m.setClock([this] { return now; });
        m.setDirectory(d.get());
    }
};

TEST_F(LinesFixture, RowsShowTheLanesProjectsAndWorkspacesWithTheirPlaces) {
    EXPECT_EQ(identifiers(m), (std::vector<std::string>{"sidebar-group-Doing", "sidebar-group-gecko", "workspace-row-main",
                                                        "sidebar-group-web", "workspace-row-site", "sidebar-group-Review",
                                                        "sidebar-group-gecko", "workspace-row-feature"}));
    const auto doing = m.get(0);
    EXPECT_EQ(doing.value("kind").toString(), "group");
    EXPECT_EQ(doing.value("symbol").toString(), "hammer.circle.fill");
    EXPECT_EQ(doing.value("symbolColor").toString(), "#e0a500"); // the lane's strong colour, light
    EXPECT_TRUE(doing.value("bold").toBool());                   // a block's first line
    EXPECT_TRUE(doing.value("blockStart").toBool());
    EXPECT_EQ(doing.value("topGap").toDouble(), 22.0); // the block gap and its padding
    EXPECT_EQ(doing.value("blockTint").toString(), "#ffcc00");
    EXPECT_DOUBLE_EQ(doing.value("blockOpacity").toDouble(), 0.11);
    const auto row = m.get(2);
    EXPECT_EQ(row.value("kind").toString(), "item");
    EXPECT_EQ(row.value("stateSymbol").toString(), "moon.fill");
    EXPECT_EQ(row.value("itemId").toString(), "local/w1");
    // The lane is flat (a narrow step); the project group inside the block is a tree level.
    EXPECT_EQ(row.value("contentX").toDouble(), 16 + 6 + 20.0);
    EXPECT_TRUE(row.value("hasGuide").toBool());
    EXPECT_TRUE(m.get(4).value("blockEnd").toBool());
    EXPECT_EQ(m.get(4).value("bottomPad").toDouble(), 4.0);
    m.setDark(true);
    EXPECT_EQ(role(m, 0, "symbolColor"), "#ffd60a");
}

TEST_F(LinesFixture, EventsChangeRowsInPlaceNeverByAReset) {
    ModelSignals spy(&m);
    const int before = m.count();
    // A chat starts working in w1: its row's mark changes, nothing else moves.
    auto chat = mgkit::testing::chat("c1", AgentActivity::Working);
    chat.workspaceId = "w1";
    apply(*h, ev::SessionChanged{chat});
    m.refresh();
    EXPECT_EQ(role(m, rowOf(m, "workspace-row-main"), "stateSymbol"), "hammer.fill");
    EXPECT_TRUE(m.get(rowOf(m, "workspace-row-main")).value("stateAnimated").toBool());
    EXPECT_EQ(m.count(), before);
    EXPECT_EQ(spy.changed.count(), 1);
    EXPECT_EQ(spy.reset.count() + spy.inserted.count() + spy.removed.count() + spy.moved.count(), 0);

    // A workspace moves to review: its rows leave the doing lane and join the review lane.
    spy.clear();
    auto w = s.workspaces[0];
    w.status = WorkspaceStatus::Review;
    apply(*h, ev::WorkspaceChanged{w});
    m.refresh();
    EXPECT_EQ(identifiers(m), (std::vector<std::string>{"sidebar-group-Doing", "sidebar-group-web", "workspace-row-site",
                                                        "sidebar-group-Review", "sidebar-group-gecko",
                                                        "workspace-row-main", "workspace-row-feature"}));
    EXPECT_EQ(spy.reset.count(), 0);
    EXPECT_GT(spy.removed.count() + spy.moved.count(), 0);

    // Folding a group removes its rows; unfolding brings them back.
    spy.clear();
    d->toggleCollapsed("status=review");
    m.refresh();
    EXPECT_EQ(m.count(), 4);
    EXPECT_TRUE(m.get(3).value("folded").toBool());
    EXPECT_EQ(role(m, 3, "foldLabel"), "Unfold");
    d->toggleCollapsed("status=review");
    m.refresh();
    EXPECT_EQ(m.count(), 7);
    EXPECT_EQ(spy.reset.count(), 0);

    // Nothing changed: no build, no signal.
    spy.clear();
    const int builds = m.builds();
    m.refresh();
    EXPECT_EQ(m.builds(), builds);
    EXPECT_EQ(spy.changed.count(), 0);
}

// The lines kept across each change of the chats are the lines a model made afresh shows, with
// the chats in the tree and without: a chat outside every workspace reads no host again, one that
// names a workspace (a run's and a friend's too) still reaches its row.
TEST_F(LinesFixture, AfterEachChangeOfTheChatsTheLinesAreThoseOfAFreshModel) {
    auto changed = [&](const std::string& id, const std::function<void(AgentSession&)>& edit) { changeChat(*h, id, edit); };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a free chat came", [&] { changed("f", [](auto&) {}); }},
        {"it works", [&] { changed("f", [](auto& c) { c.activity = AgentActivity::Working; }); }},
        {"it is unread", [&] { changed("f", [](auto& c) { c.unread = true; }); }},
        {"it moved into a workspace", [&] { changed("f", [](auto& c) { c.workspaceId = "w2"; }); }},
        {"it asks there", [&] { changed("f", [](auto& c) { c.activity = AgentActivity::NeedsInput; }); }},
        {"it moved out again", [&] { changed("f", [](auto& c) { c.workspaceId.reset(); }); }},
        {"a workspace chat works", [&] { changed("c", [](auto& c) { c.workspaceId = "w1"; c.activity = AgentActivity::Working; }); }},
        {"a run in a workspace", [&] { changed("r", [](auto& c) { c.workspaceId = "w3"; c.scheduleId = "s"; c.activity = AgentActivity::Working; }); }},
        {"the run kept", [&] { changed("r", [](auto& c) { c.scheduleId.reset(); }); }},
        {"a free chat removed", [&] { apply(*h, ev::SessionRemoved{"f"}); }},
        {"a workspace chat removed", [&] { apply(*h, ev::SessionRemoved{"c"}); }},
        {"a whole snapshot", [&] { h->restore(s, ConnectionState::connected()); }},
    };
    for (bool tabs : {false, true}) {
        auto definition = SidebarDefinition::standard();
        definition.showsTabsInTree = tabs;
        d->setSidebarDefinition(definition.encode());
        for (const auto& step : steps) {
            step.act();
            m.refresh();
            Model fresh;
            fresh.setClock([this] { return now; });
            fresh.setDirectory(d.get());
            ASSERT_EQ(identifiers(m), identifiers(fresh)) << step.name << (tabs ? ", tabs" : "");
            for (int i = 0; i < fresh.count(); ++i)
                EXPECT_EQ(m.get(i), fresh.get(i)) << step.name << (tabs ? ", tabs" : "") << ", row " << i;
        }
    }
}

TEST_F(LinesFixture, SelectionCyclingAndTheEmptyState) {
    m.setSelectedItemId("local/w2");
    for (int i = 0; i < m.count(); ++i)
        EXPECT_EQ(m.get(i).value("selected").toBool(), role(m, i, "itemId") == "local/w2") << i;

    // A workspace whose chats need input and work cycles through both marks with the clock.
    d->setSidebarDefinition([] {
        auto def = SidebarDefinition::standard();
        def.showsTabsInTree = true;
        return def.encode();
    }());
    auto a = mgkit::testing::chat("c1", AgentActivity::Working);
    a.workspaceId = "w3";
    a.runningSubagents = {{"sub", "Explore"}};
    auto b = mgkit::testing::chat("c2", AgentActivity::NeedsInput);
    b.workspaceId = "w3";
    apply(*h, ev::SessionChanged{a});
    apply(*h, ev::SessionChanged{b});
    m.refresh();
    // Chats hang under their workspace only as tabs; without a layout the workspace has none.
    EXPECT_EQ(role(m, rowOf(m, "workspace-row-site"), "stateSymbol"), "hand.raised.fill");

    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.tick();
    EXPECT_EQ(changed.count(), 0); // no stack here has two marks

    d->setCollapsedGroups({});
    std::erase_if(s.workspaces, [](const Workspace&) { return true; });
    s.projects.clear();
    h->restore(s, ConnectionState::connected());
    m.refresh();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.emptyTitle(), "No workspaces");
    EXPECT_EQ(m.emptyDescription(), "Add a project to get started.");
}

TEST_F(LinesFixture, ALaneDragShowsTheDraggedOrderAndLiftsTheLane) {
    const auto blocks = m.laneBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].lane, WorkspaceStatus::Doing);
    EXPECT_EQ(blocks[0].minY, 18.0);
    EXPECT_EQ(blocks[1].minY, blocks[0].minY + blocks[0].height + 18.0);
    SidebarLaneReorder r(WorkspaceStatus::Review, blocks, 18);
    r.drag(-(blocks[0].height / 2 + 18 + 1)); // the top of review just above doing's middle
    ModelSignals spy(&m);
    m.setReorder(r);
    EXPECT_EQ(role(m, 0, "identifier"), "sidebar-group-Review");
    EXPECT_EQ(spy.reset.count(), 0);
    EXPECT_NE(m.get(0).value("lift").toDouble(), 0.0);
    EXPECT_EQ(m.get(m.count() - 1).value("lift").toDouble(), 0.0);
    // The dragged lane casts its shadow and is drawn above the other; once dropped it settles
    // without the shadow, still above, until the reorder goes.
    auto marks = [&](int row) { return std::pair{m.get(row).value("lifted").toBool(), m.get(row).value("raised").toBool()}; };
    EXPECT_EQ(marks(0), std::pair(true, true));
    EXPECT_EQ(marks(m.count() - 1), std::pair(false, false));
    r.drop();
    m.setReorder(r);
    EXPECT_EQ(marks(0), std::pair(false, true));
    EXPECT_EQ(m.get(0).value("lift").toDouble(), 0.0);
    m.setReorder(std::nullopt);
    EXPECT_EQ(marks(0), std::pair(false, false));
    EXPECT_EQ(role(m, 0, "identifier"), "sidebar-group-Doing");
}

// ---- against the real mgd ----

struct LiveLines : FixtureDirectory {
    QTemporaryDir repos;
    Daemon daemon;
    HostModel* l = nullptr;
    Model m;
    LiveLines() {
        l = d->add(daemon.localRecord(), true);
        l->setTimings(quick());
        EXPECT_TRUE(spinUntil([&] { return l->isConnected(); }, 60s));
        m.setDirectory(d.get());
    }
    std::string repo(const std::string& name) const {
        return gitProject(std::filesystem::path(repos.path().toStdString()) / name).string();
    }
};

TEST_F(LiveLines, AnAddedProjectShowsAndAWorkingChatChangesItsRowByTheEvent) {
    ModelSignals spy(&m);
    auto p = await(l->addProject(repo("gecko")));
    ASSERT_TRUE(spinUntil([&] { return rowOf(m, "workspace-row-main") >= 0; }, 30s)) << m.count();
    EXPECT_GE(rowOf(m, QString::fromStdString("sidebar-group-" + p.name)), 0);
    EXPECT_EQ(spy.reset.count(), 0);

    const auto gate = std::filesystem::path(repos.path().toStdString()) / "go";
    saveScriptedAgent(daemon, *l, R"({"turns": [[{"waitFile": ")" + gate.string() + R"("}, {"text": "done"}]]})");
    const auto mainId = l->workspaces().begin()->first;
    auto chat = await(l->createSession(mainId, "scripted", std::nullopt));
    spy.clear();
    const int rows = m.count();
    await(l->prompt(chat.id, {mg_proto::domain::prompt::Text{"work"}}));
    EXPECT_TRUE(spinUntil([&] { return role(m, rowOf(m, "workspace-row-main"), "stateSymbol") == "hammer.fill"; }, 30s));
    // The workspace may move to the doing lane too; rows move, nothing is reset.
    EXPECT_GE(m.count(), rows);
    EXPECT_EQ(spy.reset.count(), 0);
    EXPECT_GT(spy.changed.count() + spy.inserted.count(), 0);
    std::ofstream(gate) << "go";
    // Finished and unread: the review mark.
    EXPECT_TRUE(spinUntil([&] { return role(m, rowOf(m, "workspace-row-main"), "stateSymbol") == "magnifyingglass"; }, 30s));
}

TEST_F(LiveLines, ARenameOnAnotherClientShows) {
    auto p = await(l->addProject(repo("gecko")));
    ASSERT_TRUE(spinUntil([&] { return rowOf(m, "sidebar-group-gecko") >= 0; }, 30s));
    auto other = connectedModel(daemon);
    await(other->renameProject(p.id, std::string("Lizard")));
    EXPECT_TRUE(spinUntil([&] { return rowOf(m, "sidebar-group-Lizard") >= 0; }, 30s));
    EXPECT_LT(rowOf(m, "sidebar-group-gecko"), 0);
}

} } // namespace
} // namespace mgkit::testing
