// Screens over the built-in sample, which needs no daemon.
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "MGDesktop/App/Screenshot.hpp"
#include "MGDesktop/Dashboard/DashboardModel.hpp"
#include "MGKit/Samples/HostileSample.hpp"
#include "MGKit/Samples/SampleData.hpp"
#include "mg_proto/messages/event.hpp"
#include "listener_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

struct SampleViews : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();

    QObject* load(const QUrl& url, QVariantMap properties = {}) {
        app->startWithSamples();
        prepareEngine(*engine);
        properties.insert("appModel", QVariant::fromValue(app.get()));
        engine->setInitialProperties(properties);
        engine->load(url);
        return engine->rootObjects().isEmpty() ? nullptr : engine->rootObjects().constFirst();
    }
    QObject* find(const QString& name) const { return findIn(*engine, name); }
    bool shown(const QString& name) const { return shownIn(*engine, name); }
    bool opened(const QString& popup) const {
        auto* p = find(popup);
        return p && p->property("opened").toBool();
    }
    void showSchedules() {
        ASSERT_NE(load(mainWindowUrl()), nullptr);
        app->showSchedules();
        // The list lays its cards out once the window is polished.
        ASSERT_TRUE(spinUntil([&] { return shown("archived-schedules"); }, 5s));
    }
    void TearDown() override {
        engine.reset();
        app.reset();
    }
};

// The main window has a minimum size, and at it every screen fits: no named item that shows
// (the part of it its clipping parents let show) runs past the window's right or bottom edge;
// the free chats section beside its chat and composer among them, a workspace split in two
// panes with a panel in one, and the Dashboard's side panel beside the free chats, for which the
// least grows by the panel's width.
TEST_F(SampleViews, AtTheWindowsMinimumSizeEveryScreenFits) {
    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QSize least = window->minimumSize();
    ASSERT_GT(least.width(), 240);
    ASSERT_GT(least.height(), 200);
    EXPECT_LT(least.width(), 1280);
    EXPECT_LT(least.height(), 820);
    window->resize(least);
    struct Screen {
        const char* name;
        std::function<void(AppModel&, QObject&)> show;
        const char* shows;
        int widerBy = 0;
    };
    const Screen screens[] = {
        {"workspace", [](AppModel& a, QObject&) { selectFirstLocalWorkspace(a); }, "composer-card"},
        {"workspace panes", [](AppModel&, QObject& root) { splitPanes(root); }, "changes-panel"},
        {"free chats", [](AppModel& a, QObject&) { showFirstFreeChat(a); }, "free-chat-composer"},
        {"schedules", [](AppModel& a, QObject&) { a.showSchedules(); }, "archived-schedules"},
        {"inbox", [](AppModel& a, QObject&) { a.showInbox(); }, "route-inbox"},
        {"friends", [](AppModel& a, QObject&) { a.showFriends(); }, "route-friends"},
        {"side panel", [](AppModel& a, QObject&) {
             showFirstFreeChat(a);
             showDashboard(a);
             a.dashboard()->closePopover();
         }, "dashboard-side-panel-close", 400},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.show(*app, *window);
        ASSERT_TRUE(spinUntil([&] { return shown(QString::fromLatin1(screen.shows)); }, 10s)) << screen.shows;
        EXPECT_EQ(window->minimumSize(), least + QSize(screen.widerBy, 0));
        // A window narrower than a least that grew widens to it.
        EXPECT_TRUE(spinUntil([&] { return window->width() >= window->minimumWidth(); }, 5s)) << window->width();
        window->resize(window->minimumSize());
        QTest::qWait(300);
        const QSize size = window->size();
        ASSERT_EQ(size, window->minimumSize());
        QStringList past;
        std::function<void(QQuickItem*, QRectF)> walk = [&](QQuickItem* item, QRectF room) {
            if (!item->isVisible() || item->opacity() == 0) return;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QRectF drawn = box.intersected(room);
            if (!item->objectName().isEmpty() && drawn.width() > 0.5 && drawn.height() > 0.5 &&
                (drawn.right() > size.width() + 0.5 || drawn.bottom() > size.height() + 0.5))
                past << item->objectName() + " to " + QString::number(drawn.right()) + "," + QString::number(drawn.bottom());
            const QRectF inner = item->clip() ? room.intersected(box) : room;
            for (auto* child : item->childItems()) walk(child, inner);
        };
        walk(window->contentItem(), QRectF(-1e6, -1e6, 2e6, 2e6));
        EXPECT_TRUE(past.isEmpty()) << past.join("; ").toStdString();
        // Nor does the screen run under the side panel beside it.
        auto* detail = qobject_cast<QQuickItem*>(find("detail"));
        ASSERT_NE(detail, nullptr);
        const qreal detailRight = detail->mapToScene(QPointF(detail->width(), 0)).x();
        QStringList under;
        itemsReachingPast(detail, detailRight, under);
        EXPECT_TRUE(under.isEmpty()) << under.join("; ").toStdString();
        saveShot(window, QString("minimum-") + screen.name + ".png");
    }
}

// The toolbar's items about the selected workspace: the pull request's reference and the
// button of its orchestrator, which opens the orchestrating chat's workspace.
TEST_F(SampleViews, TheToolbarShowsTheWorkspacesPullRequestAndOrchestrator) {
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    auto* toolbar = qobject_cast<QQuickItem*>(find("main-toolbar"));
    ASSERT_NE(toolbar, nullptr);
    auto inToolbar = [&](const char* name) { return qobject_cast<QQuickItem*>(findItemNamed(toolbar, name)); };
    auto* badge = inToolbar("pullRequestBadge");
    auto* orchestrator = inToolbar("orchestrator-button");
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(orchestrator, nullptr);
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(orchestrator->isVisible());

    app->hosts()->host(mgkit::SampleData::hostId)->restore(mgkit::SampleData::pullRequestHost(), mgkit::ConnectionState::connected());
    app->selectWorkspace("local", "workspace-sidebar");
    ASSERT_TRUE(spinUntil([&] { return badge->isVisible() && orchestrator->isVisible(); }, 5s));
    EXPECT_EQ(inToolbar("pullRequestBadge-reference")->property("text").toString(), "#125");
    EXPECT_TRUE(badge->property("label").toString().startsWith("PR #125 \u00b7 merged"))
        << badge->property("label").toString().toStdString();
    EXPECT_TRUE(badge->property("canOpen").toBool());
    EXPECT_EQ(orchestrator->property("text").toString(), "Add relay reconnects");
    QMetaObject::invokeMethod(orchestrator, "clicked");
    EXPECT_EQ(app->selectionWorkspaceId(), QString::fromStdString(mgkit::SampleData::featureWorkspaceId));
    // The orchestrator's own workspace has no orchestrator of its own.
    EXPECT_TRUE(spinUntil([&] { return !orchestrator->isVisible(); }, 5s));
}

// The mouse's back and forward buttons reach the history through the main window.
TEST_F(SampleViews, TheMousesBackAndForwardButtonsMoveThroughTheHistory) {
    auto* window = qobject_cast<QQuickWindow*>(load(mainWindowUrl()));
    ASSERT_NE(window, nullptr);
    app->selectWorkspace("local", "workspace-sidebar");
    app->showInbox();
    const QPoint middle(window->width() / 2, window->height() / 2);
    QTest::mouseClick(window, Qt::BackButton, {}, middle);
    EXPECT_EQ(app->detailRoute(), "workspace");
    EXPECT_EQ(app->selectionWorkspaceId(), "workspace-sidebar");
    QTest::mouseClick(window, Qt::ForwardButton, {}, middle);
    EXPECT_EQ(app->detailRoute(), "inbox");
}

// A host with an update to install shows the badge in its row of the hosts pane.
TEST_F(SampleViews, TheHostsPaneMarksAHostWithAnUpdate) {
    ASSERT_NE(load(settingsWindowUrl()), nullptr);
    app->setSettingsVisible(true);
    auto badgeOf = [&](const char* row) { return qobject_cast<QQuickItem*>(findItemNamed(qobject_cast<QQuickItem*>(find(row)), "hostUpdateBadge")); };
    ASSERT_TRUE(spinUntil([&] { return find("settings-host-NAS") && find("settings-host-workstation"); }, 5s));
    ASSERT_NE(badgeOf("settings-host-NAS"), nullptr);
    EXPECT_TRUE(spinUntil([&] { return badgeOf("settings-host-NAS")->isVisible(); }, 5s));
    EXPECT_TRUE(badgeOf("settings-host-NAS")->property("label").toString().startsWith("Update available: "));
    EXPECT_FALSE(badgeOf("settings-host-workstation")->isVisible());
}

TEST_F(SampleViews, TheConnectionBannerShowsOnlyHostsThatAreNotConnected) {
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    auto* banner = qobject_cast<QQuickItem*>(find("host-connection-banner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible() && banner->opacity() > 0.5);

    auto* nas = app->hosts()->host(mgkit::SampleData::remoteHostId);
    nas->restore(mgkit::SampleData::remoteHost(), mgkit::ConnectionState::connecting());
    EXPECT_TRUE(spinUntil([&] { return find("host-connection-nas") != nullptr; }, 5s));
    EXPECT_TRUE(spinUntil([&] { return banner->opacity() > 0.99; }, 5s));

    nas->restore(mgkit::SampleData::remoteHost(), mgkit::ConnectionState::connected());
    EXPECT_TRUE(spinUntil([&] { return find("host-connection-nas") == nullptr; }, 5s));
}

TEST_F(SampleViews, SchedulesCardsRunsAndTheArchivedGroup) {
    showSchedules();
    EXPECT_TRUE(shown("schedule-Dependency updates"));
    EXPECT_TRUE(shown("schedule-run-now-Triage open issues"));
    EXPECT_TRUE(shown("schedule-enabled-Weekly release notes"));
    // Only schedules with a check offer to run without it.
    EXPECT_FALSE(shown("schedule-run-without-check-Dependency updates"));
    EXPECT_TRUE(shown("schedule-run-without-check-Triage open issues"));
    EXPECT_TRUE(shown("schedule-unread-badge-Dependency updates"));
    EXPECT_TRUE(shown("schedule-earlier-runs-Dependency updates"));
    EXPECT_TRUE(shown("no-run-selected"));
    EXPECT_FALSE(shown("run-detail"));

    ASSERT_TRUE(shown("archived-schedules"));
    QMetaObject::invokeMethod(find("archived-schedules"), "clicked");
    EXPECT_TRUE(spinUntil([&] { return shown("schedule-actions-Swap progress"); }, 5s));
    // An archived card has no action bar.
    EXPECT_FALSE(shown("schedule-run-now-Swap progress"));
}

TEST_F(SampleViews, SchedulesPickingARunShowsItsDetail) {
    showSchedules();
    auto* run = qobject_cast<QQuickItem*>(find("schedule-run-Dependency updates"));
    ASSERT_NE(run, nullptr);
    QMetaObject::invokeMethod(run, "clicked");
    ASSERT_TRUE(spinUntil([&] { return shown("run-detail"); }, 5s));
    EXPECT_FALSE(shown("no-run-selected"));
    EXPECT_TRUE(shown("open-run-in-workspace"));
    EXPECT_FALSE(find("run-title")->property("text").toString().isEmpty());
    EXPECT_TRUE(app->selectedRun().has_value());

    QMetaObject::invokeMethod(find("open-run-in-workspace"), "clicked");
    ASSERT_TRUE(spinUntil([&] { return opened("schedule-confirmation"); }, 5s));
    EXPECT_TRUE(shown("confirm-open-run-in-workspace"));
    QMetaObject::invokeMethod(find("cancel-schedule-confirmation"), "clicked");
    EXPECT_TRUE(spinUntil([&] { return !opened("schedule-confirmation"); }, 5s));
}

TEST_F(SampleViews, TheToolbarBadgeShowsTheSessionLimitAndItsDetails) {
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    ASSERT_TRUE(spinUntil([&] { return shown("rate-limit-badge"); }, 5s));
    auto* badge = find("rate-limit-badge");
    EXPECT_EQ(find("rate-limit-percent")->property("text").toString(), "42%");
    EXPECT_TRUE(find("rate-limit-reset")->property("text").toString().startsWith("resets in "));
    EXPECT_FALSE(opened("rate-limit-popover"));
    QMetaObject::invokeMethod(badge, "clicked");
    ASSERT_TRUE(spinUntil([&] { return opened("rate-limit-popover"); }, 5s));
    EXPECT_TRUE(spinUntil([&] { return shown("rate-limit-window-five_hour"); }, 5s));
    EXPECT_TRUE(shown("rate-limit-window-seven_day"));
    EXPECT_FALSE(shown("rate-limit-reached"));

    // A session window that has reset by the time the host reports draws an empty ring at 0%.
    auto* local = app->hosts()->host("local");
    auto limits = *local->rateLimits();
    limits.windows[0].resetsAt = QDateTime::currentMSecsSinceEpoch() - 1000;
    limits.status = "rejected";
    local->apply(mgkit::HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{mg_proto::messages::events::RateLimitsChanged{limits}})));
    EXPECT_TRUE(spinUntil([&] { return find("rate-limit-percent")->property("text").toString() == "0%"; }, 5s));
    EXPECT_FALSE(shown("rate-limit-reset"));
    EXPECT_TRUE(shown("rate-limit-reached"));
    // Without a session window there is no badge, and no room kept for it.
    limits.windows.erase(limits.windows.begin());
    local->apply(mgkit::HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{mg_proto::messages::events::RateLimitsChanged{limits}})));
    EXPECT_TRUE(spinUntil([&] { return !shown("rate-limit-capsule"); }, 5s));
}

// The sample chat holds a picture its host cannot send (the sample never connects), a plan, a
// permission request and a question: its media row fails to load and says so, and the cards
// still show.
TEST_F(SampleViews, ASampleChatShowsItsCardsBesideAPictureThatFailsToLoad) {
    ASSERT_NE(load(transcriptWindowUrl(), {{"chatId", QString::fromStdString(mgkit::SampleData::chatSessionId)}}), nullptr);
    EXPECT_TRUE(spinUntil([&] { return find("permission-card") != nullptr && find("question-card") != nullptr; }, 10s));
    // The failed picture load settles on the view's own message.
    QTest::qWait(500);
    EXPECT_NE(find("permission-card"), nullptr);
}

struct HostileViews : ::testing::Test {
    CountingListener listener;
    QTemporaryDir dir;
    void SetUp() override { ASSERT_TRUE(listener.listening()); }
    void TearDown() override { mgkit::HostileSample::port = 0; }
    QString marker() const { return QStringLiteral("<img src=\"http://127.0.0.1:%1/").arg(listener.port()); }
};

// Every view over the hostile set: it draws, shows each markup as characters in a plain text
// item, and nothing reaches the address the markup names.
TEST_F(HostileViews, EveryViewShowsTheMarkupAsCharactersAndFetchesNothing) {
    // Views whose preview builds its own content, not from the sample hosts.
    const QStringList withoutOutsideText{"symbols", "composer", "terminal", "chat-extras", "media", "media-viewer", "media-viewer-video"};
    // The views are drawn a few at a time: each one mostly waits for its start and settle.
    struct Shot {
        QString name;
        std::unique_ptr<QTemporaryDir> appDir = std::make_unique<QTemporaryDir>();
        std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(*appDir));
        std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
        std::optional<mgkit::testing::Started<int>> drawn;
    };
    constexpr qsizetype together = 6;
    const auto names = windowViewNames();
    int plainSeen = 0, optionsSeen = 0;
    for (qsizetype first = 0; first < names.size(); first += together) {
        std::vector<std::unique_ptr<Shot>> shots;
        for (auto i = first; i < std::min(first + together, names.size()); ++i) {
            auto& shot = *shots.emplace_back(std::make_unique<Shot>());
            shot.name = names[i];
            prepareEngine(*shot.engine);
            shot.engine->setInitialProperties({{"appModel", QVariant::fromValue(shot.app.get())}});
            ScreenshotRequest request;
            request.file = dir.filePath(shot.name + ".png");
            request.view = shot.name;
            request.sample = true;
            request.hostilePort = listener.port();
            shot.drawn.emplace(takeScreenshot(*shot.app, *shot.engine, request));
        }
        for (auto& shot : shots) {
            SCOPED_TRACE(shot->name.toStdString());
            EXPECT_EQ(shot->drawn->get(60s), 0);
            EXPECT_FALSE(QImage(dir.filePath(shot->name + ".png")).isNull());
            MarkupSeen seen;
            for (auto* root : shot->engine->rootObjects()) {
                auto* window = qobject_cast<QQuickWindow*>(root);
                if (window) collectMarkup(window->contentItem(), marker(), seen);
                else collectMarkup(qobject_cast<QQuickItem*>(root), marker(), seen);
            }
            EXPECT_TRUE(seen.rich.isEmpty()) << seen.rich.join("; ").toStdString();
            EXPECT_TRUE(seen.tooLong.isEmpty()) << seen.tooLong.join("; ").toStdString();
            if (shot->name == "workspace") {
                // The agent's model name is elided in the composer's row, which it never pushes aside.
                auto* settings = qobject_cast<QQuickItem*>(findIn(*shot->engine, "session-settings"));
                auto* controls = qobject_cast<QQuickItem*>(findIn(*shot->engine, "composer-controls"));
                ASSERT_NE(settings, nullptr);
                ASSERT_NE(controls, nullptr);
                EXPECT_LE(settings->width(), controls->width() / 3 + 0.5);
                // Its chevron stays inside the button when the name is cut.
                auto* chevron = qobject_cast<QQuickItem*>(findItemNamed(settings, "session-settings-chevron"));
                EXPECT_NE(chevron, nullptr);
                if (chevron) {
                    EXPECT_TRUE(chevron->isVisible());
                    EXPECT_LE(chevron->mapToItem(settings, QPointF(chevron->width(), 0)).x(), settings->width() + 0.5);
                }
            }
            // A permission card's options, long agent titles among them, stay inside the card.
            for (auto* root : shot->engine->rootObjects()) {
                auto* window = qobject_cast<QQuickWindow*>(root);
                std::function<void(QQuickItem*, QQuickItem*)> walk = [&](QQuickItem* item, QQuickItem* card) {
                    if (item->objectName() == "permission-card") card = item;
                    if (card && item->isVisible() && item->objectName().startsWith("permission-option-")) {
                        ++optionsSeen;
                        EXPECT_LE(item->mapToItem(card, QPointF(item->width(), 0)).x(), card->width() + 0.5)
                            << item->objectName().toStdString();
                    }
                    for (auto* child : item->childItems()) walk(child, card);
                };
                if (window) walk(window->contentItem(), nullptr);
            }
            if (!withoutOutsideText.contains(shot->name)) {
                EXPECT_GT(seen.plain, 0);
            }
            plainSeen += seen.plain;
        }
        for (auto& shot : shots) {
            shot->engine.reset();
            shot->app.reset();
        }
    }
    mgkit::HostileSample::port = 0;
    EXPECT_GT(plainSeen, 100);
    EXPECT_GT(optionsSeen, 0) << "a permission card's options were looked at";
    spinUntil([] { return false; }, 2500ms);
    EXPECT_EQ(listener.connections(), 0) << listener.heard().toStdString();
}

// The real program in a real window of an X server, drawing one view of the sample to `file`:
// it lives through it and exits cleanly. `asanOptions` are added to a sanitized program's own.
void drawsInARealWindow(const QTemporaryDir& dir, const QString& file, const QStringList& arguments, const QString& asanOptions = {}) {
    QProcess program;
    auto env = QProcessEnvironment::systemEnvironment();
    if (!asanOptions.isEmpty()) {
        const auto own = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", own.isEmpty() ? asanOptions : own + ":" + asanOptions);
    }
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_XCB_GL_INTEGRATION", "none");
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    program.setProcessEnvironment(env);
    program.start("xvfb-run", QStringList{"-a", "-s", "-screen 0 1600x1000x24", MOSSYGECKO_BINARY, "--screenshot", file} + arguments);
    ASSERT_TRUE(program.waitForStarted());
    // A listener of the test answers while the program runs.
    ASSERT_TRUE(spinUntil([&] { return program.state() == QProcess::NotRunning; }, 120s));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(QImage(file).isNull());
}

// The hostile set in the real program: it draws the main window, lives through it and reaches nothing.
TEST_F(HostileViews, TheProgramInARealWindowLivesThroughItAndFetchesNothing) {
    drawsInARealWindow(dir, dir.filePath("main.png"), {"--view", "main", "--sample", "--hostile", QString::number(listener.port())});
    EXPECT_EQ(listener.connections(), 0) << listener.heard().toStdString();
}

// A web panel's page in a real window: the engine's view is made with the panel's own profile,
// never handed a null one (which crashed the program as soon as the panel showed). Under the
// sanitizers the web engine's own teardown frees a block with the size of another type and
// leaves its Chromium, udev and fontconfig state: those checks are off for this program.
TEST(WebPanelWindow, TheProgramShowsAWebPanelInARealWindow) {
    QTemporaryDir dir;
    drawsInARealWindow(dir, dir.filePath("panel.png"), {"--view", "panel", "--sample"}, "new_delete_type_mismatch=0:detect_leaks=0");
}

// A screenshot of the main window at a size asked for, and at no less than the window's least.
TEST(SizedScreenshot, TheWindowTakesTheSizeAskedForButNoLessThanItsLeast) {
    QTemporaryDir dir;
    drawsInARealWindow(dir, dir.filePath("asked.png"), {"--view", "main", "--sample", "--size", "1100x700"});
    EXPECT_EQ(QImage(dir.filePath("asked.png")).size(), QSize(1100, 700));
    drawsInARealWindow(dir, dir.filePath("least.png"), {"--view", "main", "--sample", "--size", "1x1"});
    const QSize least = QImage(dir.filePath("least.png")).size();
    EXPECT_LT(least.width(), 1100);
    EXPECT_LT(least.height(), 700);
    EXPECT_GT(least.width(), 1);
    EXPECT_GT(least.height(), 1);
}

} // namespace
} // namespace mgdesktop::testing
