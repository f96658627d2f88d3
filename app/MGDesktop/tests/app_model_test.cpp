// What the app model tells the windows: the route and the history's availability only when they
// moved, the empty state's texts, and the settings window's panes.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "MGDesktop/App/AppModel.hpp"
#include "app_fixture.hpp"

namespace mgdesktop::testing {
namespace {

TEST_F(AppFixture, TableChangesTellTheRouteAndTheHistoryOnlyWhenWhatTheyShowMoved) {
    app_->selectWorkspace("h", "A");
    app_->selectWorkspace("h", "B");
    ASSERT_TRUE(app_->canGoBack());
    QSignalSpy route(app_.get(), &AppModel::routeChanged);
    QSignalSpy navigation(app_.get(), &AppModel::navigationChanged);

    // A new chat in another workspace, a renamed one, a changed inbox: nothing shown moves.
    mgkit::AgentSession s;
    s.id = "S2";
    s.title = "Elsewhere";
    s.workspaceId = "C";
    snapshot_.sessions.push_back(s);
    apply();
    snapshot_.sessions[0].title = "Fix the build again";
    apply();
    emit host_->inboxChanged();
    emit host_->stateChanged();
    EXPECT_EQ(route.count(), 0);
    EXPECT_EQ(navigation.count(), 0);

    // The shown workspace's record changed.
    snapshot_.workspaces[1].tags = {"ui"};
    apply();
    EXPECT_EQ(route.count(), 1);
    EXPECT_EQ(navigation.count(), 0);

    // The workspace behind the back button went: nothing is left to go back to.
    removeWorkspace("A");
    EXPECT_EQ(navigation.count(), 1);
    EXPECT_FALSE(app_->canGoBack());
    EXPECT_EQ(route.count(), 1);

    // The shown workspace went: the window shows the empty state.
    removeWorkspace("B");
    EXPECT_EQ(route.count(), 2);
    EXPECT_EQ(app_->detailRoute(), "empty");
}

TEST_F(AppFixture, TheEmptyStateOffersTheFirstProjectOnlyWhileConnectedHostsHaveNone) {
    struct Case {
        const char* name;
        bool projects;
        bool connected;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"projects", true, true, "No workspace selected", "Pick a workspace in the sidebar, or start a new branch."},
        {"no project", false, true, "Add your first project", "Add a git repository or folder to start working with agents."},
        {"no host connected", false, false, "No workspace selected",
         "Pick a workspace in the sidebar, or start a new branch."},
    };
    const auto projects = snapshot_.projects;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        snapshot_.projects = c.projects ? projects : std::vector<mgkit::Project>{};
        host_->restore(snapshot_, c.connected ? mgkit::ConnectionState::connected()
                                              : mgkit::ConnectionState::disconnected("The host is unreachable."));
        EXPECT_EQ(app_->emptyStateTitle(), c.title);
        EXPECT_EQ(app_->emptyStateMessage(), c.message);
        EXPECT_EQ(app_->emptyStateAction(), "Add Project\u2026");
    }
}

TEST_F(AppFixture, TheSettingsPanesComeInTabOrderWithTheirSizes) {
    QStringList ids, titles;
    for (const auto& p : app_->settingsPaneList()) {
        ids << p.toMap()["id"].toString();
        titles << p.toMap()["title"].toString();
    }
    EXPECT_EQ(ids, (QStringList{"hosts", "chats", "permissions", "updates"}));
    EXPECT_EQ(titles, (QStringList{"Hosts", "Chats", "Permissions", "Updates"}));
    EXPECT_EQ(app_->settingsPaneIndex(), 0);
    EXPECT_EQ(app_->settingsWindowSize(), QSize(760, 520));

    QSignalSpy changed(app_.get(), &AppModel::settingsPaneChanged);
    app_->setSettingsPaneIndex(2);
    EXPECT_EQ(app_->settingsPane(), "permissions");
    EXPECT_EQ(app_->settingsWindowSize(), QSize(560, 420));
    // Neither an unknown pane nor a place past the tabs changes anything.
    app_->setSettingsPane("sidebar");
    app_->setSettingsPaneIndex(4);
    app_->setSettingsPaneIndex(-1);
    EXPECT_EQ(app_->settingsPane(), "permissions");
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace mgdesktop::testing
