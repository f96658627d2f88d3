// The sidebar's rows under the pointer: a workspace's pull-request badge opens its request only
// when clicked and only a web address, while a click elsewhere on the row still selects it; a
// lane dragged by its header is lifted with a shadow and settles back; a grouping level dragged
// by its handle moves to the row nearest the pointer.
#include <algorithm>
#include <functional>
#include <tuple>

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "app_fixture.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

// Takes every address the app asks the desktop to open, whatever its scheme.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    static inline const QStringList schemes{"http", "https", "file", "javascript", "mailto", "mossygecko"};
    OpenedLinks() {
        for (const auto& s : schemes) QDesktopServices::setUrlHandler(s, this, "open");
    }
    ~OpenedLinks() override {
        for (const auto& s : schemes) QDesktopServices::unsetUrlHandler(s);
    }
    Q_INVOKABLE void open(const QUrl& url) { urls << url.toString(); }
    QStringList urls;
};

struct SidebarRows : AppFixture {
    QQuickView view;
    OpenedLinks links;

    void show() {
        apply();
        loadSidebar(view, *app_);
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The view's root is the sidebar itself.
    DesktopSidebarModel* model() { return view.rootObject()->property("model").value<DesktopSidebarModel*>(); }
    QQuickItem* item(const QString& name, QQuickItem* in = nullptr) {
        QQuickItem* found = nullptr;
        spinUntil([&] { return (found = qobject_cast<QQuickItem*>(findItemNamed(in ? in : view.contentItem(), name))) != nullptr; }, 10s);
        return found;
    }
    void clickAt(QQuickItem* at, QPointF point) { QTest::mouseClick(&view, Qt::LeftButton, {}, at->mapToScene(point).toPoint()); }
    void clickCentre(QQuickItem* at) { clickAt(at, QPointF(at->width() / 2, at->height() / 2)); }
    void pullRequest(const char* workspace, std::string url) {
        for (auto& w : snapshot_.workspaces) {
            if (w.id != workspace) continue;
            mgkit::PullRequest pr;
            pr.number = 7;
            pr.url = std::move(url);
            pr.state = mg_proto::domain::PullRequestState::Open;
            w.pullRequest = pr;
        }
    }
    // The sidebar line whose row carries that identifier, or -1.
    int row(const QString& identifier) {
        for (int i = 0; i < model()->lines()->count(); ++i)
            if (model()->lines()->get(i).value("identifier").toString() == identifier) return i;
        return -1;
    }
};

TEST_F(SidebarRows, APullRequestBadgeOpensItsWebAddressOnlyOnItsOwnClick) {
    pullRequest("A", "https://github.com/o/r/pull/7");
    pullRequest("B", "file:///etc/passwd");
    show();
    auto* main = item("workspace-row-main");
    ASSERT_NE(main, nullptr);
    auto* badge = item("pullRequestBadge", main);
    ASSERT_NE(badge, nullptr);
    ASSERT_TRUE(badge->isVisible());

    // The badge: the request opens, and the row is not selected by the same click.
    clickCentre(badge);
    EXPECT_EQ(links.urls, QStringList{"https://github.com/o/r/pull/7"});
    EXPECT_FALSE(app_->selection());

    // The rest of the row selects the workspace and opens nothing.
    clickAt(main, QPointF(4, main->height() / 2));
    ASSERT_TRUE(app_->selection());
    EXPECT_EQ(app_->selection()->workspaceId, "A");
    EXPECT_EQ(links.urls.size(), 1);

    // A request whose address is no web address shows its badge but opens nothing.
    auto* feature = item("workspace-row-feature");
    ASSERT_NE(feature, nullptr);
    auto* otherBadge = item("pullRequestBadge", feature);
    ASSERT_NE(otherBadge, nullptr);
    EXPECT_TRUE(otherBadge->isVisible());
    clickCentre(otherBadge);
    EXPECT_EQ(links.urls.size(), 1);
    EXPECT_FALSE(model()->openPullRequest(row("workspace-row-feature")));
}

// A row makes a badge only while its record asks for one: a request given to a workspace after
// its row shows brings the badge, which takes its own click, and the row is as before once the
// request goes.
TEST_F(SidebarRows, ABadgeComesWithItsRecordAfterTheRowShowsAndGoesWithIt) {
    show();
    QPointer<QQuickItem> main = item("workspace-row-main");
    ASSERT_NE(main, nullptr);
    auto* title = item("workspace-row-main-title", main);
    ASSERT_NE(title, nullptr);
    const double titleWidth = title->width();
    EXPECT_EQ(findItemNamed(main, "pullRequestBadge"), nullptr);

    pullRequest("A", "https://github.com/o/r/pull/7");
    apply();
    auto* badge = item("pullRequestBadge", main);
    ASSERT_NE(badge, nullptr);
    // Clicked only once the row's layout has placed it beside the title.
    ASSERT_TRUE(spinUntil([&] {
        return badge->isVisible() && badge->width() > 0 &&
               badge->mapToScene({0, 0}).x() >= title->mapToScene({title->width(), 0}).x() - 0.5;
    }));
    clickCentre(badge);
    EXPECT_EQ(links.urls, QStringList{"https://github.com/o/r/pull/7"});
    EXPECT_FALSE(app_->selection());

    for (auto& w : snapshot_.workspaces) w.pullRequest.reset();
    apply();
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(spinUntil([&] { return findItemNamed(main, "pullRequestBadge") == nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return title->width() == titleWidth; }));
    clickAt(main, QPointF(main->width() / 2, main->height() / 2));
    ASSERT_TRUE(app_->selection());
    EXPECT_EQ(app_->selection()->workspaceId, "A");
    EXPECT_EQ(links.urls.size(), 1);
}

// A section button's badge follows its section while the sidebar shows: a free chat turning
// unread changes the Chats badge's text, and no button is made anew for it.
TEST_F(SidebarRows, ASectionBadgeChangesWithItsSectionAndTheOtherButtonsStay) {
    show();
    std::vector<QPointer<QQuickItem>> buttons;
    for (const char* id : {"sidebar-chats", "sidebar-schedules", "sidebar-inbox", "sidebar-friends"}) {
        buttons.emplace_back(item(id));
        ASSERT_NE(buttons.back(), nullptr) << id;
    }
    auto* badge = item("sidebar-chats-badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());
    const auto badgeText = [&] {
        const auto children = badge->childItems();
        return children.isEmpty() ? QString() : children.first()->property("text").toString();
    };

    for (auto& s : snapshot_.sessions)
        if (s.id == "F") s.unread = true;
    apply();
    EXPECT_TRUE(spinUntil([&] { return badge->isVisible() && badgeText() == "1"; })) << badgeText().toStdString();
    for (const auto& b : buttons) EXPECT_FALSE(b.isNull());
    EXPECT_EQ(item("sidebar-chats-badge"), badge);

    for (auto& s : snapshot_.sessions)
        if (s.id == "F") s.unread = false;
    apply();
    EXPECT_TRUE(spinUntil([&] { return !badge->isVisible(); }));
}

// The copies that measure each form of the section buttons hear only of what changes a button's
// width: a count that keeps its digits, or states that stay states, reach the shown button alone;
// a first count, a count that gains a digit, a first state or the last one going reach the copies
// too. After each change every copy is as wide as the shown button in its form, in a wide and in
// the narrowest sidebar.
TEST_F(SidebarRows, TheSectionButtonsMeasuringCopiesHearOnlyOfWhatChangesTheirWidth) {
    for (int i = 0; i < 10; ++i) {
        mgkit::AgentSession more;
        more.id = "G" + std::to_string(i);
        more.title = "More " + std::to_string(i);
        snapshot_.sessions.push_back(more);
    }
    show();
    auto* shown = item("sidebar-chats");
    ASSERT_NE(shown, nullptr);
    std::vector<QQuickItem*> copies;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == "sidebar-chats-measure") copies.push_back(i);
        for (auto* c : i->childItems()) walk(c);
    };
    walk(view.contentItem());
    ASSERT_EQ(copies.size(), 5u) << "one copy per form";
    std::vector<std::unique_ptr<QSignalSpy>> told;
    for (auto* c : copies) told.push_back(std::make_unique<QSignalSpy>(c, SIGNAL(sectionChanged())));
    QSignalSpy shownTold(shown, SIGNAL(sectionChanged()));
    const auto section = [&](const char* key) { return shown->property("section").toMap().value(key); };
    const auto change = [&](std::initializer_list<const char*> ids, auto&& edit) {
        for (auto& s : snapshot_.sessions)
            if (std::find(ids.begin(), ids.end(), s.id) != ids.end()) edit(s);
        apply();
    };
    using mgkit::AgentActivity;
    const auto unread = [](mgkit::AgentSession& s) { s.unread = true; };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool widthChanges;
        std::function<bool()> shows;
    };
    const Step steps[] = {
        {"a first unread chat", [&] { change({"F"}, unread); }, true, [&] { return section("badge") == "1"; }},
        {"a second", [&] { change({"G0"}, unread); }, false, [&] { return section("badge") == "2"; }},
        // Idle chats already show their state: one working or asking changes what shows, not its size.
        {"a chat works", [&] { change({"F"}, [](auto& s) { s.activity = AgentActivity::Working; }); }, false,
         [&] { return section("states").toStringList().contains("doing"); }},
        {"another asks", [&] { change({"G0"}, [](auto& s) { s.activity = AgentActivity::NeedsInput; }); }, false,
         [&] { return section("states").toStringList().contains("needsInput"); }},
        {"ten unread", [&] { change({"G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8"}, unread); }, true,
         [&] { return section("badge") == "10"; }},
        {"eleven", [&] { change({"G9"}, unread); }, false, [&] { return section("badge") == "11"; }},
        {"no free chat left",
         [&] {
             std::erase_if(snapshot_.sessions, [](const mgkit::AgentSession& s) { return !s.workspaceId; });
             apply();
         },
         true, [&] { return section("badge") == "" && section("states").toStringList().isEmpty(); }},
    };
    const auto copyOf = [&](const QString& form) -> QQuickItem* {
        for (auto* c : copies)
            if (c->property("layout").toMap().value("name").toString() == form) return c;
        return nullptr;
    };
    for (const auto& step : steps) {
        for (auto& t : told) t->clear();
        shownTold.clear();
        step.change();
        ASSERT_TRUE(spinUntil(step.shows, 10s)) << step.what;
        EXPECT_GE(shownTold.count(), 1) << step.what;
        for (std::size_t i = 0; i < copies.size(); ++i)
            EXPECT_EQ(told[i]->count(), step.widthChanges ? 1 : 0)
                << step.what << ": copy " << copies[i]->property("layout").toMap().value("name").toString().toStdString();
        for (int width : {290, 120}) {
            view.resize(width, 800);
            QQuickItem* copy = nullptr;
            EXPECT_TRUE(spinUntil([&] {
                copy = copyOf(shown->property("layout").toMap().value("name").toString());
                return copy && shown->implicitWidth() > 0 && std::abs(copy->implicitWidth() - shown->implicitWidth()) < 0.5;
            }, 10s)) << step.what << " at " << width << ": shown " << shown->implicitWidth() << ", measured "
                     << (copy ? copy->implicitWidth() : -1);
        }
        view.resize(290, 800);
    }
}

// A panel whose symbol the app does not draw shows the panels' fallback in the tree, as its
// chip does; one it draws keeps its own.
TEST_F(SidebarRows, APanelsRowDrawsTheFallbackForASymbolTheAppLacks) {
    auto tabs = mgkit::SidebarDefinition::standard();
    tabs.showsTabsInTree = true;
    app_->hosts()->directory().setSidebarDefinition(tabs.encode());
    for (auto [id, title, symbol] : {std::tuple{"P1", "Garden", "leaf"}, {"P2", "Atlas", "map"}, {"P3", "Stars", "star"}}) {
        mgkit::AgentPanel panel;
        panel.id = id;
        panel.title = title;
        panel.symbol = symbol;
        panel.scope = mg_proto::panel::WorkspaceScope{"A"};
        panel.body = mg_proto::panel::PanelNode{mg_proto::panel::PanelNode::Divider{}};
        snapshot_.panels.push_back(panel);
    }
    show();
    struct Case {
        const char *row, *drawn;
    } cases[] = {{"panel-node-Garden", "rectangle.3.group"}, {"panel-node-Atlas", "rectangle.3.group"}, {"panel-node-Stars", "star"}};
    for (const auto& c : cases) {
        auto* symbol = item(QString::fromLatin1(c.row) + "-symbol");
        ASSERT_NE(symbol, nullptr) << c.row;
        EXPECT_EQ(symbol->property("name").toString(), c.drawn) << c.row;
        EXPECT_TRUE(symbol->isVisible()) << c.row;
    }
}

TEST_F(SidebarRows, ADraggedLaneIsLiftedWithAShadowAndSettlesBackWithoutIt) {
    // Doing (A, C) above a review lane long enough that the list scrolls.
    for (auto& w : snapshot_.workspaces) w.status = mgkit::WorkspaceStatus::Doing;
    snapshot_.workspaces[1].status = mgkit::WorkspaceStatus::Review;
    for (int i = 0; i < 30; ++i) {
        mgkit::Workspace w;
        w.id = "R" + std::to_string(i);
        w.projectId = "p";
        w.branch = "review-" + std::to_string(i);
        w.worktreePath = "/work/trees/" + w.id;
        w.status = mgkit::WorkspaceStatus::Review;
        snapshot_.workspaces.push_back(w);
    }
    show();
    auto* m = model();
    ASSERT_NE(m, nullptr);
    std::function<void()> settle;
    m->after = [&](std::chrono::milliseconds, std::function<void()> f) { settle = std::move(f); };
    auto* lanes = item("sidebar-lanes");
    ASSERT_NE(lanes, nullptr);
    ASSERT_GT(lanes->property("contentHeight").toReal(), lanes->height());
    auto* header = item("sidebar-group-Doing");
    ASSERT_NE(header, nullptr);
    // How high a header's row is drawn; rows may be made anew as lines move.
    auto z = [&](const char* name) { return item(name)->parentItem()->z(); };
    EXPECT_EQ(findItemNamed(view.contentItem(), "sidebar-lane-shadow"), nullptr);

    // Pressed on the header and moved down past the review lane's middle, with the button held:
    // the list does not take the drag over for scrolling.
    const QPoint start = header->mapToScene(QPointF(30, header->height() / 2)).toPoint();
    QTest::mousePress(&view, Qt::LeftButton, {}, start);
    for (int dy = 2; dy <= 600; dy += 6) QTest::mouseMove(&view, start + QPoint(0, dy));
    ASSERT_TRUE(m->lines()->reorder());
    EXPECT_FALSE(m->lines()->reorder()->isDropped());
    EXPECT_EQ(lanes->property("contentY").toReal(), 0);
    EXPECT_EQ(m->lines()->get(0).value("identifier").toString(), "sidebar-group-Review");
    auto* shadow = item("sidebar-lane-shadow");
    ASSERT_NE(shadow, nullptr);
    // It fades in from nothing, so it shows from the animation's first step on.
    EXPECT_TRUE(spinUntil([&] { return shadow->isVisible(); }));
    // The shadow reaches past the block at the sides, and the lane is drawn above the others.
    EXPECT_GT(shadow->width(), shadow->parentItem()->property("lineWidth").toReal());
    EXPECT_GT(z("sidebar-group-Doing"), z("sidebar-group-Review"));

    QTest::mouseRelease(&view, Qt::LeftButton, {}, start + QPoint(0, 600));
    // Settling: no longer lifted, so no shadow, but still above the rows until the pause ends.
    ASSERT_TRUE(m->lines()->reorder());
    EXPECT_TRUE(m->lines()->reorder()->isDropped());
    EXPECT_TRUE(spinUntil([&] { return findItemNamed(view.contentItem(), "sidebar-lane-shadow") == nullptr; }));
    EXPECT_GT(z("sidebar-group-Doing"), z("sidebar-group-Review"));
    ASSERT_TRUE(settle);
    settle();
    EXPECT_FALSE(m->lines()->reorder());
    EXPECT_EQ(z("sidebar-group-Doing"), z("sidebar-group-Review"));
    // The order the drop made is the lane order now.
    EXPECT_EQ(m->lines()->get(0).value("identifier").toString(), "sidebar-group-Review");
}

// Lines the list loses fold away under a name of no one, so nothing finds the line that goes.
TEST_F(SidebarRows, ARemovedLineFoldsAwayAnsweringToNoName) {
    show();
    auto* lanes = item("sidebar-lanes");
    ASSERT_NE(lanes, nullptr);
    ASSERT_NE(item("workspace-row-feature"), nullptr);
    auto leaving = [&] {
        auto* content = lanes->property("contentItem").value<QQuickItem*>();
        for (auto* child : content->childItems())
            if (child->property("leaving").toBool()) return child;
        return static_cast<QQuickItem*>(nullptr);
    };
    ASSERT_EQ(leaving(), nullptr);
    removeWorkspace("B");
    model()->lines()->refresh();
    QQuickItem* folding = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (folding = leaving()) != nullptr; }));
    EXPECT_EQ(findItemNamed(folding, "workspace-row-feature"), nullptr);
    EXPECT_EQ(findItemNamed(view.contentItem(), "workspace-row-feature"), nullptr);
    EXPECT_TRUE(spinUntil([&] { return leaving() == nullptr; }));
    EXPECT_NE(findItemNamed(view.contentItem(), "workspace-row-main"), nullptr);
}

// The view options' grouping levels in the main window: a level dragged by its handle follows the
// pointer to the row nearest it and is dimmed until it is let go; a press elsewhere on the row
// leaves the order alone.
TEST_F(SidebarRows, AGroupLevelDraggedByItsHandleMovesToTheRowNearestThePointer) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.setInitialProperties({{"appModel", QVariant::fromValue(app_.get())}});
    app_->setSidebarPopover("viewOptions");
    engine.load(mainWindowUrl());
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    auto levels = [&] {
        std::vector<std::string> out;
        for (const auto& l : app_->hosts()->directory().definition().levels) out.push_back(l.id);
        return out;
    };
    const auto start = levels();
    ASSERT_GE(start.size(), 3u);
    QQuickItem* handle = nullptr;
    QQuickItem* third = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        handle = qobject_cast<QQuickItem*>(findIn(engine, "group-level-handle-0"));
        third = qobject_cast<QQuickItem*>(findIn(engine, "group-level-2"));
        return handle && third && handle->isVisible() && third->height() > 0;
    }, 10s));
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    const QPoint to = third->mapToScene(QPointF(10, third->height() / 2)).toPoint();

    // A press on the row's key picker is the picker's: nothing moves.
    auto* key = qobject_cast<QQuickItem*>(findIn(engine, "group-level-key-0"));
    ASSERT_NE(key, nullptr);
    const QPoint onKey = key->mapToScene(QPointF(key->width() / 2, key->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, onKey);
    QTest::mouseMove(window, onKey + QPoint(0, 40));
    QTest::mouseRelease(window, Qt::LeftButton, {}, onKey + QPoint(0, 40));
    EXPECT_EQ(levels(), start);
    if (auto* popup = key->property("popup").value<QObject*>()) QMetaObject::invokeMethod(popup, "close");

    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, from + (to - from) * step / 10);
    auto expected = start;
    std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 3);
    EXPECT_EQ(levels(), expected);
    auto* dragged = qobject_cast<QQuickItem*>(findIn(engine, "group-level-2"));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->opacity(), 0.5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    EXPECT_EQ(levels(), expected);
    EXPECT_TRUE(spinUntil([&] {
        auto* row = qobject_cast<QQuickItem*>(findIn(engine, "group-level-2"));
        return row && row->opacity() == 1.0;
    }));
}

// The animations' clock, moved on by the test: every moment of a line's motion is reached in
// turn, whatever the machine's pace.
class SteppedAnimationClock : public QAnimationDriver {
public:
    SteppedAnimationClock() { install(); }
    ~SteppedAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    void run(std::chrono::milliseconds span) {
        for (qint64 end = now_ + span.count(); now_ < end;) {
            now_ = std::min(end, now_ + 10);
            advance();
            // The list takes its model's changes in at its next polish.
            QCoreApplication::processEvents();
        }
    }

private:
    qint64 now_ = 0;
};

// A chat moved into a workspace with chats shown in the tree comes in as a line that unfolds and
// fades in over half a second; a second change at any moment of that (another line coming, its
// workspace changing lanes and back, a line above it, it going, a lane change) leaves every
// line of the list whole once the motion is over.
TEST_F(SidebarRows, EveryLineEndsWholeWhateverCutsItsComingShort) {
    using namespace std::chrono_literals;
    auto tabs = mgkit::SidebarDefinition::standard();
    tabs.showsTabsInTree = true;
    app_->hosts()->directory().setSidebarDefinition(tabs.encode());
    for (auto& w : snapshot_.workspaces) w.status = mgkit::WorkspaceStatus::Review;
    struct Second {
        const char* what;
        std::function<void(mgkit::HostSnapshot&)> change;
    };
    auto chat = [](const char* id, const char* title, const char* workspace) {
        mgkit::AgentSession s;
        s.id = id;
        s.title = title;
        s.workspaceId = workspace;
        return s;
    };
    auto status = [](mgkit::HostSnapshot& snap, const char* id, mgkit::WorkspaceStatus to) {
        for (auto& w : snap.workspaces)
            if (w.id == id) w.status = to;
    };
    const std::vector<Second> seconds = {
        {"another line comes", [&](mgkit::HostSnapshot& snap) { snap.sessions.push_back(chat("G", "Another chat", "B")); }},
        {"a line comes above it", [&](mgkit::HostSnapshot& snap) { snap.sessions.push_back(chat("H", "Above it", "A")); }},
        {"its workspace changes lanes", [&](mgkit::HostSnapshot& snap) { status(snap, "B", mgkit::WorkspaceStatus::Doing); }},
        {"a workspace above it changes lanes", [&](mgkit::HostSnapshot& snap) { status(snap, "A", mgkit::WorkspaceStatus::Doing); }},
        {"it goes", [&](mgkit::HostSnapshot& snap) { std::erase_if(snap.sessions, [](const auto& s) { return s.id == "F"; }); }},
    };
    const std::vector<std::chrono::milliseconds> moments = {0ms, 30ms, 100ms, 250ms, 450ms};
    show();
    auto* lanes = item("sidebar-lanes");
    ASSERT_NE(lanes, nullptr);
    ASSERT_TRUE(spinUntil([&] { return lanes->property("filled").toBool(); }, 5s));
    const auto base = snapshot_;
    auto notWhole = [&] {
        std::string out;
        const int count = lanes->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(lanes, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
            if (!row) continue;
            const qreal fold = row->property("fold").toReal();
            if (row->opacity() < 0.999 || fold < 0.999)
                out += row->property("identifier").toString().toStdString() + ": opacity " + std::to_string(row->opacity()) +
                       ", fold " + std::to_string(fold) + "\n";
        }
        return out;
    };
    // The motion's second and more: the list takes a change in at its next polish, which a
    // loaded machine's frame brings late in real time, the clock's second run through by then.
    // A line left cut short stays so however long the clock runs.
    const auto settles = [&](SteppedAnimationClock& clock) {
        clock.run(1000ms);
        spinUntil([&] {
            if (notWhole().empty()) return true;
            clock.run(50ms);
            return false;
        }, 5s);
        return notWhole();
    };
    for (const auto& second : seconds)
        for (auto moment : moments) {
            const auto what = std::string(second.what) + " at " + std::to_string(moment.count()) + " ms";
            SteppedAnimationClock clock;
            snapshot_ = base;
            apply();
            model()->lines()->refresh();
            ASSERT_EQ(settles(clock), "") << what << " (before)";
            const int before = lanes->property("count").toInt();
            // The free chat F into workspace B: a new line under B.
            for (auto& s : snapshot_.sessions)
                if (s.id == "F") s.workspaceId = "B";
            apply();
            model()->lines()->refresh();
            ASSERT_GT(lanes->property("count").toInt(), before) << what;
            // The clock stands still: the new line waits at the start of its coming.
            ASSERT_TRUE(spinUntil([&] { return notWhole() != ""; }, 5s)) << what << ": the new line does not come in";
            clock.run(moment);
            second.change(snapshot_);
            apply();
            model()->lines()->refresh();
            EXPECT_EQ(settles(clock), "") << what;
        }
}

} // namespace
} // namespace mgdesktop::testing

#include "sidebar_rows_test.moc"
