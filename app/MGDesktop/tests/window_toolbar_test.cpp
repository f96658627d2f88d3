// The main window's furniture around the selected workspace: the pull-request badge and the
// orchestrator button, the mouse's back and forward buttons, and where a notification's chat
// is on screen.
#include <QMouseEvent>
#include <QWheelEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "MGDesktop/App/WindowToolbar.hpp"
#include "MGDesktop/Navigation/NavigationEventMonitor.hpp"
#include "MGKit/Notifications/AgentNotifications.hpp"
#include "app_fixture.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::NotificationTarget;

mgkit::PullRequest pullRequest(mg_proto::domain::PullRequestState state, std::string url = "https://github.com/o/r/pull/42") {
    mgkit::PullRequest pr;
    pr.number = 42;
    pr.url = std::move(url);
    pr.state = state;
    pr.updatedAt = 0;
    return pr;
}

TEST_F(AppFixture, TheToolbarShowsTheSelectedWorkspacesPullRequest) {
    using St = mg_proto::domain::PullRequestState;
    WindowToolbar bar;
    bar.setAppModel(app_.get());
    EXPECT_FALSE(bar.pullRequestShown()); // nothing selected
    QSignalSpy changed(&bar, &WindowToolbar::changed);

    snapshot_.workspaces[0].pullRequest = pullRequest(St::Open);
    apply();
    app_->selectWorkspace("h", "A");
    ASSERT_TRUE(bar.pullRequestShown());
    EXPECT_EQ(bar.pullRequestReference(), "#42");
    EXPECT_TRUE(bar.pullRequestLabel().startsWith("PR #42")) << bar.pullRequestLabel().toStdString();
    EXPECT_TRUE(bar.canOpenPullRequest());
    EXPECT_GT(changed.count(), 0);

    // The tint follows the state; a draft takes the secondary colour (none of its own).
    struct Case {
        St state;
        bool tinted;
    };
    for (auto c : {Case{St::Open, true}, Case{St::Draft, false}, Case{St::Merged, true}, Case{St::Closed, true}}) {
        snapshot_.workspaces[0].pullRequest = pullRequest(c.state);
        apply();
        EXPECT_EQ(bar.pullRequestColor().isEmpty(), !c.tinted) << int(c.state);
    }
    const auto light = bar.pullRequestColor();
    bar.setDark(true);
    EXPECT_NE(bar.pullRequestColor(), light);

    // An address that is not a web page is shown but not opened.
    snapshot_.workspaces[0].pullRequest = pullRequest(St::Open, "file:///etc/passwd");
    apply();
    EXPECT_TRUE(bar.pullRequestShown());
    EXPECT_FALSE(bar.canOpenPullRequest());
    bar.openPullRequest(); // nothing to open

    // A workspace without one, or none found, has no badge.
    app_->selectWorkspace("h", "B");
    EXPECT_FALSE(bar.pullRequestShown());
    app_->selectWorkspace("h", "nowhere");
    EXPECT_FALSE(bar.pullRequestShown());
}

TEST_F(AppFixture, TheOrchestratorButtonOpensTheOrchestratingChat) {
    // Chat S in workspace A orchestrates workspace B.
    snapshot_.workspaces[1].orchestratorSessionId = "S";
    apply();
    WindowToolbar bar;
    bar.setAppModel(app_.get());
    app_->selectWorkspace("h", "A");
    EXPECT_FALSE(bar.orchestratorShown());
    app_->selectWorkspace("h", "B");
    ASSERT_TRUE(bar.orchestratorShown());
    EXPECT_EQ(bar.orchestratorTitle(), "Fix the build");
    EXPECT_EQ(bar.orchestratorSummary(), "Orchestrated by Fix the build in main");
    EXPECT_EQ(bar.orchestratorSymbol(), "arrow.turn.left.up");

    // A new title shows at once.
    snapshot_.sessions[0].title = "Ship it";
    apply();
    EXPECT_EQ(bar.orchestratorTitle(), "Ship it");

    bar.openOrchestrator();
    EXPECT_EQ(app_->selection(), sel("A"));
    ASSERT_NE(app_->history().current(), nullptr);
    EXPECT_EQ(app_->history().current()->item, std::optional<NavigationItem>(WorkspaceTab::session("S")));

    // The orchestrator gone: no button.
    snapshot_.workspaces[1].orchestratorSessionId.reset();
    apply();
    app_->selectWorkspace("h", "B");
    EXPECT_FALSE(bar.orchestratorShown());
}

// The main window's monitor over a history of workspace A, the inbox, then workspace B.
struct HistoryMonitor : AppFixture {
    QObject window;
    NavigationEventMonitor monitor;
    HistoryMonitor() {
        monitor.setAppModel(app_.get());
        monitor.setTarget(&window);
        app_->selectWorkspace("h", "A");
        app_->showInbox();
        app_->selectWorkspace("h", "B");
    }
};

TEST_F(HistoryMonitor, MouseBackAndForwardButtonsMoveThroughTheHistory) {
    auto press = [&](Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress) {
        QMouseEvent e(type, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
        return QCoreApplication::sendEvent(&window, &e); // true only when the monitor took it
    };
    struct Step {
        Qt::MouseButton button;
        bool used;
        const char* route;
    };
    // Each click: whether it was used up, and what shows after it.
    const Step steps[] = {
        {Qt::BackButton, true, "inbox"},     {Qt::BackButton, true, "workspace"},
        {Qt::BackButton, true, "workspace"}, // at the start: still used up, nowhere to go
        {Qt::ForwardButton, true, "inbox"},  {Qt::LeftButton, false, "inbox"},
        {Qt::MiddleButton, false, "inbox"},  {Qt::ForwardButton, true, "workspace"},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(press(s.button), s.used) << int(s.button);
        EXPECT_EQ(app_->detailRoute(), s.route) << int(s.button);
    }
    EXPECT_EQ(app_->selection(), sel("B"));
    // The release of a navigation click is used up without moving again.
    EXPECT_TRUE(press(Qt::BackButton, QEvent::MouseButtonRelease));
    EXPECT_EQ(app_->selection(), sel("B"));
    // Not watching any more: the click passes.
    monitor.setTarget(nullptr);
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &e);
    EXPECT_EQ(app_->selection(), sel("B"));
}

// A touchpad's sideways swipe as Linux delivers it: wheel events with pixel deltas. Far enough
// to the right goes back, to the left forward, once per gesture (ended by its end phase or a
// pause); a gesture that starts up or down, and a mouse wheel, never move.
TEST_F(HistoryMonitor, ASidewaysTouchpadSwipeMovesThroughTheHistoryOnce) {
    struct Step {
        unsigned long time;
        QPoint pixels;
        Qt::ScrollPhase phase;
        bool used;
        const char* route;
    };
    const Step steps[] = {
        {0, {0, 0}, Qt::ScrollBegin, false, "workspace"},
        {10, {30, 2}, Qt::ScrollUpdate, false, "workspace"},
        {20, {30, 0}, Qt::ScrollUpdate, false, "workspace"},
        {30, {30, 0}, Qt::ScrollUpdate, true, "inbox"}, // 90 to the right: back
        {40, {60, 0}, Qt::ScrollUpdate, true, "inbox"}, // the same gesture moves no further
        {50, {0, 0}, Qt::ScrollEnd, true, "inbox"},
        // Up first: the page's own scrolling, however far it then goes sideways.
        {1000, {0, 0}, Qt::ScrollBegin, false, "inbox"},
        {1010, {5, 40}, Qt::ScrollUpdate, false, "inbox"},
        {1020, {200, 0}, Qt::ScrollUpdate, false, "inbox"},
        {1030, {0, 0}, Qt::ScrollEnd, false, "inbox"},
        // No phases (as on X11): a pause ends the gesture.
        {2000, {-50, 0}, Qt::NoScrollPhase, false, "inbox"},
        {2010, {-50, 0}, Qt::NoScrollPhase, true, "workspace"}, // to the left: forward
        {2020, {-50, 0}, Qt::NoScrollPhase, true, "workspace"},
        {2500, {60, 0}, Qt::NoScrollPhase, false, "workspace"},
        {2510, {60, 0}, Qt::NoScrollPhase, true, "inbox"},
    };
    for (const auto& s : steps) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), s.pixels, s.pixels * 2, Qt::NoButton, Qt::NoModifier, s.phase, false);
        e.setTimestamp(s.time);
        EXPECT_EQ(QCoreApplication::sendEvent(&window, &e), s.used) << s.time;
        EXPECT_EQ(app_->detailRoute(), s.route) << s.time;
    }
    // A mouse wheel turned sideways: steps, no pixels.
    for (int i = 0; i < 5; ++i) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        e.setTimestamp(5000 + 10 * i);
        EXPECT_FALSE(QCoreApplication::sendEvent(&window, &e));
    }
    EXPECT_EQ(app_->detailRoute(), "inbox");
}

TEST_F(AppFixture, ANotificationsChatIsFoundWhereItLivesNow) {
    const NotificationTarget chatS{NotificationTarget::Chat{{"h", "A"}, "S"}};
    const NotificationTarget freeF{NotificationTarget::FreeChat{{"h", "F"}}};
    const NotificationTarget friends{NotificationTarget::Friends{"h", std::nullopt}};
    EXPECT_FALSE(app_->isShowing(chatS));
    app_->openTarget(chatS);
    EXPECT_EQ(app_->selection(), sel("A"));
    EXPECT_TRUE(app_->isShowing(chatS));
    EXPECT_FALSE(app_->isShowing(freeF));

    // The free chat shows only while the chats section does.
    app_->openTarget(freeF);
    EXPECT_EQ(app_->detailRoute(), "chats");
    EXPECT_TRUE(app_->isShowing(freeF));
    EXPECT_FALSE(app_->isShowing(chatS));
    app_->showInbox();
    EXPECT_FALSE(app_->isShowing(freeF));
    app_->openTarget(friends);
    EXPECT_TRUE(app_->isShowing(friends));

    // S becomes a scheduled run: its notification opens the schedules on the run.
    snapshot_.sessions[0].scheduleId = "sch";
    apply();
    app_->selectWorkspace("h", "A");
    EXPECT_FALSE(app_->isShowing(chatS)); // the run is not on screen in the workspace
    app_->openTarget(chatS);
    EXPECT_EQ(app_->detailRoute(), "schedules");
    EXPECT_EQ(app_->selectedRun(), (RunSelection{"h", "S"}));
    EXPECT_TRUE(app_->isShowing(chatS));
}

} // namespace
} // namespace mgdesktop::testing
