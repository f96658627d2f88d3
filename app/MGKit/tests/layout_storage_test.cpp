// Workspace layouts and project templates in the host model: read from its layout records,
// saved through layoutSet to the real mgd and seen by a second model through layoutChanged; and
// the split of a workspace's chats into tabs and archived chats.
#include <filesystem>

#include "host_model_support.hpp"
#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "mg_proto/json/parse.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace fs = std::filesystem;
namespace ev = mg_proto::messages::events;
namespace json = mg_proto::json;
using Event = mg_proto::messages::Event;
using Tab = WorkspaceTab;

// A local host with no endpoints and no relay, so a model built on it has nothing to connect to.
// The tests using it never start the model and change its state through apply alone.
HostRecord offline() { return HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true}; }

// Sends the event through its JSON form before the model sees it, so the reading of events is
// exercised along with their effect.
template <class E>
void apply(HostModel& m, const E& e) {
    m.apply(HostEvent::read(json::to_value(Event{e})));
}

// The scope names the record, "project:p" for a template or "workspace:w" for a layout. A null
// layout with a tab stores only a selection.
void storeLayout(HostModel& m, std::string scope, json::Value layout, std::optional<std::string> tab) {
    apply(m, ev::LayoutChanged{LayoutDocument{std::move(scope), std::move(layout), std::move(tab)}});
}

// All chats share workspace "w". The times are small plain numbers, since only their order matters
// here.
AgentSession chat(std::string id, std::int64_t created, std::int64_t active, bool archived) {
    AgentSession s;
    s.id = std::move(id);
    s.workspaceId = "w";
    s.agentId = "claude";
    s.createdAt = created;
    s.lastActivityAt = active;
    s.archived = archived;
    return s;
}

std::vector<std::string> ids(const std::vector<AgentSession>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}

TEST(LayoutStorage, ReadingFallsBackToTheTemplate) {
    HostModel m(offline(), mg_crypto::KeyPair::generate(), "mgkit test");
    Workspace w;
    w.id = "w";
    w.projectId = "p";
    // With nothing stored, both the template and the layout show just the changes panel.
    EXPECT_EQ(m.projectTemplate("p"), (ProjectTemplate{{PanelKind::changes}, std::nullopt}));
    EXPECT_EQ(m.workspaceLayout(w), (WorkspaceLayout{{PanelKind::changes}, std::nullopt, std::nullopt, std::nullopt}));

    storeLayout(m, "project:p", json::parse(R"({"panels":["files"],"browserURL":"http://127.0.0.1:8080"})"), std::nullopt);
    // Workspace w has no record of its own yet, so its panels and browser URL come from the
    // template of its project p.
    EXPECT_EQ(m.workspaceLayout(w).panels, std::vector<PanelKind>{PanelKind::files});
    EXPECT_EQ(m.workspaceLayout(w).browserURL, "http://127.0.0.1:8080");

    // A selection made before any layout: null layout, the selection still read.
    storeLayout(m, "workspace:w", json::Value(), "terminal:4");
    EXPECT_EQ(m.workspaceLayout(w).panels, std::vector<PanelKind>{PanelKind::files});
    EXPECT_EQ(m.selectedTab("w"), Tab::terminal(4));

    // A selection of a kind this version does not know; the layout is still read.
    storeLayout(m, "workspace:w", json::parse(R"({"panels":["browser"]})"), "window:1");
    EXPECT_EQ(m.selectedTab("w"), std::nullopt);
    EXPECT_EQ(m.workspaceLayout(w).panels, std::vector<PanelKind>{PanelKind::browser});

    // Panels must be a list. A string there doesn't fail the read but brings back the default
    // template.
    storeLayout(m, "project:p", json::parse(R"({"panels":"nope"})"), std::nullopt);
    EXPECT_EQ(m.projectTemplate("p"), (ProjectTemplate{{PanelKind::changes}, std::nullopt}));

    // Loading while disconnected returns and changes nothing.
    const auto before = m.layouts();
    await(m.loadLayouts(w));
    EXPECT_EQ(m.layouts(), before);
}

TEST(LayoutStorage, ASaveWithoutAConnectionFailsAfterItsRetryAndKeepsTheLocalCopy) {
    HostModel m(offline(), mg_crypto::KeyPair::generate(), "mgkit test");
    WorkspaceLayout l{{PanelKind::files}, Tab::session("c"), PaneTree(Pane::make("root", {Tab::session("c")})), {}};
    // The save reports its failure, yet the model has already put the layout in its own records,
    // with the selected tab stored as the text "session:c".
    EXPECT_EQ(failureOf(m.focusWorkspaceLayout(l, "w")), "The connection closed.");
    ASSERT_TRUE(m.layouts().contains("workspace:w"));
    EXPECT_EQ(m.layouts().at("workspace:w").selectedTab, "session:c");
    EXPECT_EQ(failureOf(m.saveProjectTemplate(ProjectTemplate{{}, {}}, "p")), "The connection closed.");
}

TEST(LayoutStorage, TabChatsAndArchivedChats) {
    HostModel m(offline(), mg_crypto::KeyPair::generate(), "mgkit test");
    // The third argument is the last activity, which orders the archived chats. c and d share 70
    // on purpose, to pin down the order of a tie.
    apply(m, ev::SessionChanged{chat("a", 1, 50, true)});
    apply(m, ev::SessionChanged{chat("b", 2, 90, true)});
    apply(m, ev::SessionChanged{chat("c", 3, 70, true)});
    apply(m, ev::SessionChanged{chat("d", 4, 70, true)});
    apply(m, ev::SessionChanged{chat("open", 5, 10, false)});
    // An archived chat that came from a schedule shows up in neither list. Its activity of 100
    // would otherwise put it first among the archived ones.
    auto run = chat("run", 6, 100, true);
    run.scheduleId = "sched";
    apply(m, ev::SessionChanged{run});

    EXPECT_EQ(ids(m.tabSessions("w")), std::vector<std::string>{"open"});
    // Latest activity first: b at 90, then c and d at 70 in the order they were created, then a at
    // 50.
    EXPECT_EQ(ids(m.archivedSessions("w")), (std::vector<std::string>{"b", "c", "d", "a"}));

    // Selecting an archived chat makes it a tab again without changing its archived flag. It comes
    // before "open", having been created earlier (3 against 5), and leaves the archived list.
    storeLayout(m, "workspace:w", json::Value(), "session:c");
    EXPECT_EQ(ids(m.tabSessions("w")), (std::vector<std::string>{"c", "open"}));
    EXPECT_EQ(ids(m.archivedSessions("w")), (std::vector<std::string>{"b", "d", "a"}));

    // Once the selection moves to a terminal, c returns to its old place among the archived chats.
    storeLayout(m, "workspace:w", json::Value(), "terminal:1");
    EXPECT_EQ(ids(m.archivedSessions("w")), (std::vector<std::string>{"b", "c", "d", "a"}));
}

TEST(LayoutStorageLive, LayoutsReachTheHostAndComeBackToAnotherModel) {
    // Declared before the models, so it is destroyed after them and outlives their connections.
    Daemon d;
    auto a = connectedModel(d);
    auto b = connectedModel(d);
    ASSERT_TRUE(a->isConnected() && b->isConnected());
    auto dir = fs::path(d.data().toStdString()).parent_path() / "site";
    auto project = await(a->addProject(gitProject(dir).string()));
    // Adding a project also gives it a workspace, which the rest of the test works on.
    ASSERT_FALSE(a->workspacesIn(project.id).empty());
    const auto workspace = a->workspacesIn(project.id).front();

    await(a->saveProjectTemplate(ProjectTemplate{{PanelKind::files, PanelKind::browser}, "http://127.0.0.1:1"}, project.id));
    // The awaited save says nothing about b, which learns of the change by its own event, so the
    // test waits for it to arrive.
    ASSERT_TRUE(spinUntil([&] { return b->projectTemplate(project.id).panels.size() == 2; }));
    // The workspace has no layout of its own yet, so b answers from the new template.
    EXPECT_EQ(b->workspaceLayout(workspace).browserURL, "http://127.0.0.1:1");

    // Starts from the template's panels and places two tabs, then split puts terminal 2 in a new
    // pane to the right of "root". The result must differ from any default, so that the comparison
    // on a shows the pane tree made the trip.
    WorkspaceLayout l = b->workspaceLayout(workspace).resolved({Tab::session("c1"), Tab::terminal(2)});
    ASSERT_TRUE(l.split(Tab::terminal(2), PaneEdge::right, "root"));
    await(b->focusWorkspaceLayout(l, workspace.id));
    ASSERT_TRUE(spinUntil([&] { return a->workspaceLayout(workspace) == l; }));
    // Focusing sends the layout's own selected tab along, so a sees it without a separate
    // selectTab.
    EXPECT_EQ(a->selectedTab(workspace.id), Tab::terminal(2));

    // A save without a selection keeps the stored one; a selection alone changes only it.
    auto browsed = l;
    browsed.browserURL = "http://127.0.0.1:2";
    await(a->saveWorkspaceLayout(browsed, workspace.id));
    ASSERT_TRUE(spinUntil([&] { return b->workspaceLayout(workspace).browserURL == "http://127.0.0.1:2"; }));
    EXPECT_EQ(b->selectedTab(workspace.id), Tab::terminal(2));
    await(a->selectTab(Tab::session("c1"), workspace.id));
    ASSERT_TRUE(spinUntil([&] { return b->selectedTab(workspace.id) == Tab::session("c1"); }));
    // The selection is now c1, yet the layout still equals the saved one, because the selected tab
    // is kept beside the layout in the record.
    EXPECT_EQ(b->workspaceLayout(workspace), browsed);

    // A fresh model loads both records on opening the workspace.
    auto c = connectedModel(d);
    ASSERT_TRUE(c->isConnected());
    // c connected after all these saves, so it asks for the records instead of waiting for a
    // change event.
    await(c->loadLayouts(workspace));
    EXPECT_EQ(c->workspaceLayout(workspace), browsed);
    EXPECT_EQ(c->selectedTab(workspace.id), Tab::session("c1"));
    // Stops all three while the daemon is still running.
    for (auto* m : {a.get(), b.get(), c.get()}) m->stop();
}

} } // namespace
} // namespace mgkit::testing
