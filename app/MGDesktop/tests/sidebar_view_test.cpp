// The desktop sidebar in the main window, offscreen, against the real mgd: an added project's
// workspace is a row at once, clicking it opens the workspace, the arrow keys move among
// workspace rows, the search finds it and opening a result ends the search; and the sidebar
// model's rules over a fixture host.
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "MGDesktop/Sidebar/SidebarViewOptions.hpp"
#include "MGDesktop/Sheets/AddProjectModel.hpp"
#include "app_fixture.hpp"
#include "git_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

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

    // The search: a workspace result, opened by Return, ends the search.
    auto* field = find("sidebar-search-field");
    ASSERT_NE(field, nullptr);
    app_->clearSelection();
    sidebar->search()->setQuery("gecko");
    ASSERT_TRUE(spinUntil([&] { return find("sidebar-search-results")->property("visible").toBool(); }));
    ASSERT_NE(awaitItem("search-result-workspace:local/" + workspaceId), nullptr);
    sidebar->openHighlighted();
    EXPECT_EQ(app_->detailRoute(), "workspace");
    EXPECT_FALSE(sidebar->search()->isActive());
    EXPECT_TRUE(find("sidebar-lanes")->property("visible").toBool());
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

} // namespace
} // namespace mgdesktop::testing
