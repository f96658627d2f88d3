// The shared controls' rules: usage and limit texts, the waiting banner's summary, the shortcut
// table, the waves' curve and the brand mark's fitting; and the folder picker on the real mgd.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "MGKit/Panels/PanelRecords.hpp"
#include "MGKit/Records/UsageText.hpp"
#include "MGUI/Controls/AppShortcut.hpp"
#include "MGUI/Controls/BackgroundBehind.hpp"
#include "MGUI/Controls/BrandMark.hpp"
#include "MGUI/Controls/FlowingWaves.hpp"
#include "MGKit/Records/SafeTitle.hpp"
#include "MGKit/Transcript/MediaFile.hpp"
#include "MGUI/Folders/FolderPicker.hpp"
#include "MGUI/Media/RoundedCorners.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "desktop_support.hpp"
#include "host_model_support.hpp"
#include "listener_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

// Sets US English as the default locale, because the expected texts hold that locale's digit
// grouping and clock format, whatever the machine uses.
struct EnglishLocale : ::testing::Test {
    // Built before SetUp runs, so it holds the default locale of before. TearDown puts it back,
    // and later tests do not inherit US English.
    QLocale kept;
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(kept); }
};

using Usage = mg_proto::domain::SessionUsage;

TEST_F(EnglishLocale, UsageTexts) {
    using namespace mgkit;
    EXPECT_EQ(UsageText::percent(0.42), "42%");
    EXPECT_EQ(UsageText::percent(1.2), "120%");
    // 12345 / 200000 is 0.0617, shown as 6%.
    EXPECT_EQ(UsageText::context(Usage{12345, 200000, std::nullopt, std::nullopt}), "12,345 / 200,000 tokens (6%)");
    // A limit of zero gives 0% and not a division by zero.
    EXPECT_EQ(UsageText::context(Usage{5, 0, std::nullopt, std::nullopt}), "5 / 0 tokens (0%)");
    // The fraction is not capped at 1: 250 / 200 stays 1.25, so an overrun shows as more than
    // 100%.
    EXPECT_DOUBLE_EQ(usageFraction(Usage{250, 200, std::nullopt, std::nullopt}), 1.25);
    // The limit itself does not warn yet; the warning starts above 0.8.
    EXPECT_FALSE(warns(0.8));
    EXPECT_TRUE(warns(0.81));
    EXPECT_EQ(UsageText::cost(0.5), "$0.50");

    // A set moment, so the differences below do not depend on when the test runs.
    const auto now = QDateTime::fromMSecsSinceEpoch(1792000000000);
    struct Case {
        qint64 seconds;
        const char* text;
    } cases[] = {{30, "in 0m"}, {59 * 60 + 59, "in 59m"}, {3600, "in 1h 0m"}, {3 * 3600 + 7 * 60, "in 3h 7m"}, {5400, "in 1h 30m"}};
    // Part minutes are dropped, not rounded: 3599 seconds read "in 59m", 30 seconds "in 0m". From
    // one hour on, hours and minutes are both shown, even when the minutes are zero.
    for (const auto& c : cases) EXPECT_EQ(UsageText::resetTime(now.addSecs(c.seconds), now), c.text) << c.seconds;
    const auto later = now.addSecs(25 * 3600);
    // 25 hours ahead is too far for a countdown, so the text becomes weekday and clock time. The
    // expected text is built from the locale because both depend on the machine's time zone.
    EXPECT_EQ(UsageText::resetTime(later, now), QLocale().toString(later, "ddd ") + QLocale().toString(later.time(), QLocale::ShortFormat));
    // A locale whose short time carries seconds still reads hours and minutes.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(UsageText::resetTime(later, now), QLocale::c().toString(later, "ddd ") + later.time().toString("HH:mm"));
    // Back to US English for the names below; TearDown restores the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Known kinds get a readable name. An unknown kind is shown as it came, so a new sort of limit
    // still appears.
    for (auto [kind, name] : {std::pair{"five_hour", "Session (5 hours)"}, {"seven_day_opus", "Weekly \u00B7 Opus"},
                              {"overage", "Extra usage"}, {"something_new", "something_new"}})
        EXPECT_EQ(UsageText::windowName(kind), QString::fromUtf8(name));
}

TEST_F(EnglishLocale, TheBadgeShowsTheFirstCurrentLoginsSessionWindow) {
    using namespace mgkit;
    const auto now = QDateTime::fromMSecsSinceEpoch(1792000000000);
    auto source = [&](bool current, std::vector<RateLimitWindow> windows) {
        RateLimitSource s;
        s.isCurrent = current;
        s.limits.windows = std::move(windows);
        return s;
    };
    // Kind, share used and reset time in milliseconds: 5400 x 1000 ahead is one and a half hours,
    // the "in 1h 30m" expected below.
    const RateLimitWindow session{"five_hour", 0.81, now.toMSecsSinceEpoch() + 5400 * 1000};
    const RateLimitWindow weekly{"seven_day", 0.5, now.toMSecsSinceEpoch() + 5400 * 1000};
    const RateLimitWindow passed{"five_hour", 0.9, now.toMSecsSinceEpoch() - 1000};

    EXPECT_FALSE(sessionLimit({}, now, true));
    // A login that is not current never supplies the badge, even when it is the only one with a
    // session window.
    EXPECT_FALSE(sessionLimit({source(false, {session})}, now, true));
    EXPECT_FALSE(sessionLimit({source(true, {weekly}), source(true, {session})}, now, true)); // the first current decides
    // The first source is skipped as not current. In the second the session window is found behind
    // the weekly one, so the order of windows within a login does not matter.
    auto shown = sessionLimit({source(false, {passed}), source(true, {weekly, session})}, now, true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->percent, "81%");
    EXPECT_TRUE(shown->warns);
    EXPECT_EQ(shown->resetText, "in 1h 30m");
    EXPECT_EQ(sessionLimit({source(true, {session})}, now, false)->resetText, "");
    // This window was reset a second ago, so its 90% is out of date: it counts as 0% and does not
    // warn.
    auto reset = sessionLimit({source(true, {passed})}, now, true);
    EXPECT_EQ(reset->percent, "0%");
    EXPECT_FALSE(reset->warns);
    EXPECT_EQ(reset->resetText, "");
}

// A cover over a text takes the colour the text stands on: a tint of its row (a sibling drawn
// before it, half see-through) over the opaque page; nothing under it gives the fallback.
TEST(SharedControls, TheColourBehindAnItemComposesItsRowsTintsOverThePage) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
        Rectangle {
            width: 200; height: 100; color: "#ffffff"
            Item {
                width: 200; height: 100
                Rectangle { objectName: "tint"; anchors.fill: parent; color: "#80ff0000" }
                Item { objectName: "text"; x: 10; y: 10; width: 50; height: 20 }
                Rectangle { anchors.fill: parent; color: "#0000ff" } // drawn over it: not behind
            }
            Item { objectName: "outside"; x: 500; width: 10; height: 10 }
        })", QUrl());
    // create() returns an object without a parent, so the pointer owns it and with it the items
    // below.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* text = root->findChild<QQuickItem*>("text");
    const auto behind = mgui::backgroundBehind(text, Qt::black);
    // The tint's alpha is 0x80, 128 of 255. Over white, red stays 255, while green and blue keep
    // 255 x (1 - 128/255) = 127. The tolerance covers rounding.
    EXPECT_NEAR(behind.red(), 255, 1);
    EXPECT_NEAR(behind.green(), 127, 2);
    EXPECT_NEAR(behind.blue(), 127, 2);
    // This item starts at x 500, beyond the 200 wide page, so nothing lies under it and the
    // caller's fallback comes back.
    EXPECT_EQ(mgui::backgroundBehind(root->findChild<QQuickItem*>("outside"), Qt::black), QColor(Qt::black));
    // A hidden sibling must not count: without the tint only the white page is left.
    root->findChild<QQuickItem*>("tint")->setVisible(false);
    EXPECT_EQ(mgui::backgroundBehind(text, Qt::black), QColor(Qt::white));
}

// A picture's corners cut round: clear outside the radius, untouched inside.
TEST(SharedControls, RoundedCornersClearOnlyTheCorners) {
    // The source format has no alpha channel, so the clear corners also show that the result is
    // given one.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const auto out = mgui::roundedCorners(image, 10);
    ASSERT_EQ(out.size(), image.size());
    for (auto corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29)}) EXPECT_EQ(qAlpha(out.pixel(corner)), 0) << corner.x();
    // Three of these points lie on the border, midway between corners, where a shape that rounds
    // too much would already cut.
    for (auto inside : {QPoint(20, 15), QPoint(20, 0), QPoint(0, 15), QPoint(39, 15)}) EXPECT_EQ(out.pixel(inside), QColor(Qt::red).rgba()) << inside.x();
    // A radius of zero leaves the picture as it was.
    EXPECT_EQ(mgui::roundedCorners(image, 0), image);
}

TEST(SharedControls, WaitingSummary) {
    using mgkit::PanelWaitingText::summary;
    EXPECT_EQ(summary(1, "Refactor"), "1 answer will be sent with your next message to Refactor");
    // Without an agent's name the answers wait for one to adopt the panel, so the sentence
    // changes, not just its ending.
    EXPECT_EQ(summary(2, std::nullopt), "2 answers wait for an agent to adopt this panel");
    EXPECT_EQ(summary(1, std::nullopt), "1 answer wait for an agent to adopt this panel");
    EXPECT_EQ(summary(0, "X"), "0 answers will be sent with your next message to X");
}

TEST(SharedControls, ShortcutsReadTheLinuxWay) {
    using mgui::AppShortcut;
    EXPECT_EQ(AppShortcut::named("newChat")->symbols(), "Ctrl+T");
    EXPECT_EQ(AppShortcut::named("newTerminal")->help(), "New Terminal (Ctrl+Shift+T)");
    EXPECT_EQ(AppShortcut::named("newFreeChat")->help(), "New Free Chat (Ctrl+Alt+N)");
    EXPECT_EQ(AppShortcut::named("back")->help(), "Back (Ctrl+[)");
    EXPECT_EQ(AppShortcut::named("inbox")->title, "Inbox");
    // An unknown name gives an empty optional, so the lookups above dereference only names known
    // to exist.
    EXPECT_FALSE(AppShortcut::named("nothing"));
    const auto terminal = *AppShortcut::named("newTerminal");
    // The keypad flag is ignored in the comparison. Shift is not, since it is what separates
    // Ctrl+Shift+T from the new chat's Ctrl+T.
    EXPECT_TRUE(terminal.matches(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier));
    EXPECT_FALSE(terminal.matches(Qt::Key_T, Qt::ControlModifier));
    EXPECT_TRUE(AppShortcut::named("newChat")->matches(Qt::Key_T, Qt::ControlModifier));
    // The size of the table is pinned, so adding or removing a shortcut means a change here.
    EXPECT_EQ(AppShortcut::all().size(), 10u);
}

TEST(SharedControls, TheWavesSpanTheViewAndTheirFadeStaysInside) {
    using mgui::FlowingWave;
    // The points start 8 before the view and go on in steps of 16 to 104, then the last is set 8
    // past the view's end, 101 + 8 = 109. The curve's ends thus lie outside the view.
    const auto xs = FlowingWave::xs(101);
    EXPECT_EQ(xs.front(), -8);
    EXPECT_EQ(xs.back(), 109);
    EXPECT_EQ(xs[xs.size() - 2], 104);
    // Stops before the last point, whose step is whatever remains, here 109 - 104 = 5.
    for (std::size_t i = 1; i + 1 < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 16);
    EXPECT_EQ(FlowingWave::xs(100).back(), 108);
    const auto& w = FlowingWave::all()[0];
    // The formula of the next line would give 0.66 x 10 - 12 = -5.4 for this height, so the result
    // is held at the view's top.
    EXPECT_EQ(w.fadeTop(10), 0); // a crest that can leave the view starts the fade at its top
    // For a height of 400 that is 264 - 12 = 252.
    EXPECT_DOUBLE_EQ(w.fadeTop(400), (1 - 0.34) * 400 - 12);
    // Time moves the curve; the same time draws the same curve.
    EXPECT_NE(w.edge({300, 200}, 0)[10], w.edge({300, 200}, 2)[10]);
    // The curve depends on its arguments alone. The tests below rely on that when they compute the
    // same edge a second time.
    EXPECT_EQ(w.edge({300, 200}, 1.5), w.edge({300, 200}, 1.5));
}

// The waves roll slowly and every frame redraws the window: between two frames no point of a
// crest moves more than a third of a pixel, on a screen of one device pixel a point or two, and
// the frames come not much more often than that needs.
TEST(SharedControls, TheWavesAskForAFrameAsTheyMoveAThirdOfAPixel) {
    using mgui::FlowingWave;
    using mgui::FlowingWavesItem;
    const QSizeF size(1400, 900);
    for (const double ratio : {1.0, 2.0}) {
        // The interval is in milliseconds, while the curve takes seconds.
        const double seconds = FlowingWavesItem::frameInterval(ratio) / 1000.0;
        double most = 0;
        for (const auto& w : FlowingWave::all()) {
            double seen = 0;
            // A minute is sampled in steps of 0.37 seconds, and each sample is compared with the
            // curve one frame later.
            for (double t = 0; t < 60; t += 0.37) {
                const auto now = w.edge(size, t), next = w.edge(size, t + seconds);
                // The x positions follow from the width alone, so the same index is the same place
                // in both curves and the difference in y is the whole movement.
                for (std::size_t i = 0; i < now.size(); ++i) seen = std::max(seen, std::abs(next[i].y() - now[i].y()));
            }
            // drift() is the wave's own bound on its speed in points per second, and the sampled
            // movement must stay within it.
            EXPECT_LE(seen, w.drift() * seconds + 1e-9) << w.speed;
            // Multiplied by the ratio to get device pixels: 0.2 points are 0.4 pixels at a ratio
            // of 2, so that screen needs a shorter interval.
            most = std::max(most, seen * ratio);
        }
        EXPECT_LE(most, 1.0 / 3 + 1e-9) << ratio;
        // The other side of the bound: the largest step must also exceed 0.8 / 3, about 0.27
        // pixels. An interval far too short would look smooth but redraw the window more often
        // than needed.
        EXPECT_GT(most, 0.8 / 3) << ratio;
    }
}

// The waves' triangles: the fill's top is the crest, softened a pixel above, the fade runs
// from under the crest to the bottom, the colours run left to right; the crest's rows lie across
// the line, a faint glow on each side fading to nothing.
TEST(SharedControls, TheWavesMeshFollowsTheCrestAndFades) {
    using mgui::FlowingWave;
    const QSizeF size(600, 400);
    const double strength = 0.8, time = 3.25;
    // The mesh stores each channel in 8 bits, so opacities read back from it are compared within
    // half a step, 0.5 / 255.
    auto alphaOf = [](const QSGGeometry::ColoredPoint2D& p) { return p.a / 255.0; };
    auto near = [](double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; };
    for (const auto& w : FlowingWave::all()) {
        EXPECT_DOUBLE_EQ(w.fadeAlpha(w.fadeTop(400), 400), w.crestOpacity);
        EXPECT_DOUBLE_EQ(w.fadeAlpha(400, 400), w.bottomOpacity);
        // Below the view's bottom the fade stays at its last value, which matters because the mesh
        // may reach further down.
        EXPECT_DOUBLE_EQ(w.fadeAlpha(500, 400), w.bottomOpacity);
        // The fade is not a straight line: 45% of the way down, 35% of the difference between
        // crest and bottom opacity is left.
        const double middle = w.fadeTop(400) + 0.45 * (400 - w.fadeTop(400));
        EXPECT_NEAR(w.fadeAlpha(middle, 400), (w.crestOpacity - w.bottomOpacity) * 0.35 + w.bottomOpacity, 1e-12);

        const auto edge = w.edge(size, time);
        const auto fill = w.fill(size, time, strength);
        ASSERT_EQ(fill.columns, int(edge.size()));
        // One point for each pair of row and column, so at(row, column) stays within the vector.
        ASSERT_EQ(fill.points.size(), std::size_t(fill.rows * fill.columns));
        for (int c = 0; c < fill.columns; ++c) {
            // Row 1 is the crest itself; row 0 lies one point above it and is wholly clear.
            const auto& top = fill.at(1, c);
            EXPECT_FLOAT_EQ(top.x, float(edge[std::size_t(c)].x()));
            EXPECT_FLOAT_EQ(top.y, float(edge[std::size_t(c)].y()));
            EXPECT_TRUE(near(alphaOf(top), w.fadeAlpha(top.y, 400) * strength, 0.5 / 255 + 1e-9)) << c;
            EXPECT_EQ(fill.at(0, c).a, 0); // the edge's smoothing, just above it
            EXPECT_FLOAT_EQ(fill.at(0, c).y, top.y - 1);
            // Rows never go back up, so the triangles between them do not fold over one another.
            for (int r = 2; r < fill.rows; ++r) EXPECT_GE(fill.at(r, c).y, fill.at(r - 1, c).y);
            // The last row reaches at least the view's bottom, here 400, so no strip under the
            // wave stays unfilled.
            EXPECT_GE(fill.at(fill.rows - 1, c).y, 400);
            EXPECT_TRUE(near(alphaOf(fill.at(fill.rows - 1, c)), w.bottomOpacity * strength, 0.5 / 255 + 1e-9));
        }
        // Premultiplied: the colour over its alpha is the wave's colour at that end.
        auto colourAt = [&](int column) {
            const auto& p = fill.at(1, column);
            // Divides the alpha out again: the stored channels are already multiplied by it. With
            // few bits left at low alpha the division is coarse, hence the tolerance of 6 below.
            return QColor::fromRgbF(float(p.r / 255.0 / alphaOf(p)), float(p.g / 255.0 / alphaOf(p)), float(p.b / 255.0 / alphaOf(p)));
        };
        // The colour runs from the first column to the last, so its two ends give the pure
        // colours.
        for (const auto& [column, colour] : {std::pair{0, w.from}, std::pair{fill.columns - 1, w.to}}) {
            const auto seen = colourAt(column);
            EXPECT_NEAR(seen.red(), colour.red(), 6);
            EXPECT_NEAR(seen.green(), colour.green(), 6);
            EXPECT_NEAR(seen.blue(), colour.blue(), 6);
        }

        const auto crest = w.crest(size, time, strength);
        ASSERT_EQ(crest.columns, int(edge.size()));
        // The rows are mirrored about the line, so the middle pair is middleRow - 1 and middleRow,
        // one on each side.
        const int middleRow = crest.rows / 2;
        // A sample is enough: a width of 600 gives 40 columns, of which 0, 17 and 34 are checked.
        for (int c = 0; c < crest.columns; c += 17) {
            const QPointF at = edge[std::size_t(c)];
            auto distance = [&](int r) { return std::hypot(crest.at(r, c).x - at.x(), crest.at(r, c).y - at.y()); };
            // Measured straight to the crest's point, not just up or down: half a point on either
            // side makes a line one point thick, also where the wave is steep.
            EXPECT_NEAR(distance(middleRow), 0.5, 1e-4);
            EXPECT_NEAR(distance(middleRow - 1), 0.5, 1e-4);
            // The glow ends 3.2 points from the crest, where its alpha has reached zero.
            EXPECT_NEAR(distance(0), 3.2, 1e-4);
            EXPECT_EQ(crest.at(0, c).a, 0);
            EXPECT_EQ(crest.at(crest.rows - 1, c).a, 0);
            for (int r = 1; r < middleRow; ++r) {
                EXPECT_GT(crest.at(r, c).a, crest.at(r - 1, c).a); // brighter towards the line
                // Row r and its mirror row, counted from the other end, must match, or the glow
                // would look heavier on one side.
                EXPECT_EQ(crest.at(r, c).a, crest.at(crest.rows - 1 - r, c).a);
            }
            // The line over both glows: the layers' alphas composed.
            const double o = w.line * strength, glows = 1 - (1 - 0.27 * o) * (1 - 0.54 * o);
            // Two glow layers add up to 1 - (1 - a)(1 - b), and the line lies over them as o +
            // glows x (1 - o). With o at 0.8 the layers are 0.216 and 0.432, together 0.555, and
            // the whole is 0.8 + 0.555 x 0.2 = 0.911.
            EXPECT_NEAR(alphaOf(crest.at(middleRow, c)), o + glows * (1 - o), 1.0 / 255);
        }
    }
}

// Frames reuse the waves' nodes (a resize too), they draw under the crests and leave the view above
// them, and while their window is minimised or hidden, or motion is reduced, the waves stand still
// and ask for no frame.
TEST(SharedControls, TheWavesReuseTheirNodesAndRestWhileTheWindowIsAway) {
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(320, 240);
    // The item takes the window's content item as parent, which deletes it with the window, so the
    // test does not.
    auto* waves = new mgui::FlowingWavesItem(window.contentItem());
    waves->setSize({320, 240});
    double now = 0;
    // A clock of the test's own that moves a millisecond at each reading, so the waves' time does
    // not depend on the machine's speed.
    waves->clock = [&] { now += 0.001; return now; };
    waves->setAnimates(true);
    int frames = 0;
    // A direct connection counts the frame as it is rendered, not when the test next handles
    // events.
    QObject::connect(&window, &QQuickWindow::afterRendering, &window, [&] { ++frames; }, Qt::DirectConnection);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(waves->isRunning());
    // Both counts are awaited: the waves must ask for frames of their own accord, and the window
    // must really draw them.
    ASSERT_TRUE(spinUntil([&] { return waves->frameRequests() >= 3 && frames >= 3; }, 5s));
    for (int frame = 0; frame < 6; ++frame) {
        // Moves the waves on by about one frame, marks them for redrawing, and lets the grab
        // render the window at once.
        now += 0.033;
        waves->update();
        (void)window.grabWindow();
    }
    // The frames so far have shared one set of nodes. Building them anew each time would cost on
    // every redraw.
    EXPECT_EQ(waves->nodeBuilds(), 1);
    // A resize changes the curve's points, yet the nodes have to be refilled and not replaced.
    waves->setSize({400, 240});
    const QImage shot = window.grabWindow();
    EXPECT_EQ(waves->nodeBuilds(), 1);
    // Under every crest the fill tints the view; above them the view stays white.
    const QColor above = shot.pixelColor(200, 40), under = shot.pixelColor(200, 205);
    EXPECT_EQ(above, QColor(Qt::white));
    // Red stays clearly ahead of green, so the point under the crests carries the waves' colour
    // and not just a grey shade.
    EXPECT_LT(under.green(), 235);
    EXPECT_GT(under.red(), under.green() + 10);

    // Checks that the waves are at rest: it first lets a frame that was already asked for go by,
    // then notes the counters, waits and compares. Noting them earlier could blame a late frame on
    // waves that have stopped.
    auto restsWithoutFrames = [&](const char* why) {
        // A frame asked for before may still be on its way, later than any fixed wait on a busy
        // machine: the window's next frame, asked for now, comes with it or after it.
        if (window.isVisible()) {
            const int before = frames;
            window.update();
            ASSERT_TRUE(spinUntil([&] { return frames > before; }, 10s)) << why << ": the frame asked for after the change";
        }
        // From here on nothing may ask for a frame or draw one.
        const int requests = waves->frameRequests();
        const auto time = waves->time();
        const int drawn = frames;
        // At any usual frame rate 300 milliseconds would bring many frames, so unchanged counters
        // mean that the waves stand still.
        QTest::qWait(300);
        EXPECT_FALSE(waves->isRunning()) << why;
        EXPECT_EQ(waves->frameRequests(), requests) << why;
        EXPECT_EQ(frames, drawn) << why;
        // The waves' own time stands too, so the picture does not move on unseen.
        EXPECT_EQ(waves->time(), time) << why;
    };
    // Reduced motion in a shown window: the waves stay drawn at their last time.
    waves->setAnimates(false);
    restsWithoutFrames("reduced motion");
    waves->setAnimates(true);
    // Runs again before the next case, or the check on the minimised window would pass without
    // showing anything.
    ASSERT_TRUE(spinUntil([&] { return waves->isRunning() && frames > 0; }, 5s));

    window.showMinimized();
    // The window system minimises in its own time, so the state is awaited before the waves are
    // asked.
    ASSERT_TRUE(spinUntil([&] { return window.visibility() == QWindow::Minimized; }, 5s));
    EXPECT_FALSE(waves->isRunning());
    window.showNormal();
    ASSERT_TRUE(spinUntil([&] { return waves->isRunning(); }, 5s));
    window.hide();
    // For a hidden window the helper skips its extra frame, since a window that is not visible
    // would not draw one.
    restsWithoutFrames("hidden");
}

TEST(SharedControls, TheBrandMarkFitsCentredAndKeepsItsHoles) {
    using namespace mgui::BrandMark;
    const auto wide = path(QRectF(0, 0, 200, 100)).boundingRect();
    // In a box of 200 by 100 the height is the limit, so the mark is 100 high and centred at x
    // 100.
    EXPECT_NEAR(wide.height(), 100, 0.5);
    EXPECT_NEAR(wide.center().x(), 100, 0.5);
    const auto none = path(QRectF(10, 20, 0, 0)).boundingRect();
    // An empty box must not upset the scaling: the mark shrinks to nothing at the box's own
    // corner, x 10.
    EXPECT_NEAR(none.width(), 0, 1e-9);
    EXPECT_NEAR(none.center().x(), 10, 1e-9);
    const auto mark = path(QRectF(0, 0, 100, 100));
    // Both points lie on the middle axis, so only the hole between them can make the answers
    // differ. A mark filled without its holes would contain the second one too.
    EXPECT_TRUE(mark.contains(QPointF(50, 5)));   // the ring
    EXPECT_FALSE(mark.contains(QPointF(50, 20))); // its hole
    // Parsing: moves, lines, curves and closing; runs of spaces give no empty tokens.
    const auto square = parse("M 0 0  10 0 L 10 10 0 10 Z");
    // The pair after the first point has no letter of its own and is read as a line, as in SVG
    // paths. That gives the corners (0,0), (10,0), (10,10) and (0,10).
    EXPECT_EQ(square.boundingRect(), QRectF(0, 0, 10, 10));
    EXPECT_TRUE(square.contains(QPointF(5, 5)));
}

// ---- outside text ----

// Titles from outside: what cannot be seen or would turn the row around is shown as a visible
// character, markup stays characters, and a title longer than any screen is cut.
TEST(SafeTitle, ShowsControlsAndCutsLongTitles) {
    // Control characters turn into their Unicode picture, 0x2400 plus the code: a newline, 0x0A,
    // becomes U+240A and an escape, 0x1B, U+241B. Delete has its own, U+2421. Direction marks and
    // 0x85 have none and become U+FFFD. Hebrew letters pass unchanged, so only the invisible marks
    // that reorder text are replaced, not right-to-left writing.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"plain", "plain"},
        {"<b>x</b> <img src=\"http://127.0.0.1:1/n.png\">", "<b>x</b> <img src=\"http://127.0.0.1:1/n.png\">"},
        {QString::fromUtf8("a\nb\tc\rd\x1b[31m"), QString::fromUtf8("a\u240Ab\u2409c\u240Dd\u241B[31m")},
        {QString::fromUtf8("x\x7fy"), QString::fromUtf8("x\u2421y")},
        {QString::fromUtf8("abc\u202Egpj.exe"), QString::fromUtf8("abc\uFFFDgpj.exe")},
        {QString::fromUtf8("\u2066\u2067\u2068\u2069\u200E\u200F\u202A\u202B\u202C\u202D"), QString(10, QChar(0xFFFD))},
        {QString::fromUtf8("caf\u00E9 \u05E9\u05DC\u05D5\u05DD \U0001F98E"), QString::fromUtf8("caf\u00E9 \u05E9\u05DC\u05D5\u05DD \U0001F98E")},
        {QString(QChar(0)) + "z", QString::fromUtf8("\u2400z")},
        {QString(QChar(0x85)), QString(QChar(0xFFFD))},
    };
    for (const auto& c : cases) EXPECT_EQ(mgkit::safeTitle(c.in), c.out) << c.in.toStdString();

    const QString line(100000, QChar('w'));
    const auto cut = mgkit::safeTitle(line);
    // The limit counts the kept characters, and the ellipsis comes on top.
    EXPECT_EQ(cut.size(), mgkit::safeTitleLength + 1);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    // A title of exactly the limit is left whole and gets no ellipsis.
    EXPECT_EQ(mgkit::safeTitle(QString(mgkit::safeTitleLength, QChar('w'))).size(), mgkit::safeTitleLength);
    // A cut never leaves half of a surrogate pair.
    const auto emoji = QString::fromUtf8("\U0001F98E").repeated(mgkit::safeTitleLength);
    // The leading "a" shifts the two-unit characters to odd places, so a cut at the limit would
    // fall inside a pair.
    const auto cutEmoji = mgkit::safeTitle("a" + emoji);
    EXPECT_FALSE(cutEmoji.at(cutEmoji.size() - 2).isHighSurrogate());
    // The half character is dropped as well: one unit fewer than the limit is kept, and the
    // ellipsis brings the size back to the limit.
    EXPECT_EQ(cutEmoji.size(), mgkit::safeTitleLength);
    // The second argument sets another limit: three letters stay and the ellipsis follows.
    EXPECT_EQ(mgkit::safeTitle("abcdef", 3), QString::fromUtf8("abc\u2026"));
}

// Markup that would fetch, restyle or (in an IconLabel) crash when read as rich text.
QString hostileMarkup(quint16 port) {
    // One arg() call fills both places marked %1. The port is the test's own listener, so a
    // renderer that took the text as markup would be counted there.
    return QStringLiteral("<b>bold</b> <img src=\"http://127.0.0.1:%1/n.png\"> <font size=7>big</font> "
                          "<a href=\"http://127.0.0.1:%1/\">link</a>")
        .arg(port);
}

// The item that draws a component's text: the component itself when it is a text, else its
// plain content.
QObject* shownText(QObject* o) {
    if (!o) return nullptr;
    // property() gives an invalid value for a name the object does not have, so this asks whether
    // the object is itself a text.
    if (o->property("textFormat").isValid()) return o;
    if (auto* t = o->findChild<QObject*>("plain-control-text")) return t;
    // A menu entry's title.
    if (auto* t = o->findChild<QObject*>(o->objectName() + "-title")) return t;
    // findChild follows QObject parents, which for a content item need not lead to its control, so
    // that item is also reached through the property.
    auto* content = o->property("contentItem").value<QQuickItem*>();
    if (content && content->property("textFormat").isValid()) return content;
    return content ? findItemNamed(content, "plain-control-text") : nullptr;
}

// Checks one text item: the tags must still be in its text, and its format must be plain. The text
// alone proves nothing, as a rich text item returns the same string. A failed ASSERT leaves only
// this function, and the caller goes on with the next name.
void expectPlain(QObject* text, const QString& what) {
    ASSERT_TRUE(text) << what.toStdString();
    EXPECT_TRUE(text->property("text").toString().contains("<b>bold</b>")) << what.toStdString() << ": " << text->property("text").toString().toStdString();
    EXPECT_TRUE(text->property("text").toString().contains("<img src=")) << what.toStdString();
    EXPECT_EQ(text->property("textFormat").toInt(), 0) << what.toStdString(); // Text.PlainText
}

TEST(PlainComponents, EachShowsMarkupAsCharactersAndFetchesNothing) {
    CountingListener listener;
    // Without a working listener the zero connections expected at the end would prove nothing.
    ASSERT_TRUE(listener.listening());
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    // Given before the load, because the root declares "markup" as required and cannot be created
    // without it.
    engine.setInitialProperties({{"markup", hostileMarkup(listener.port())}});
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow {
            id: window
            required property string markup
            width: 900; height: 900; visible: true
            Column {
                PlainLabel { objectName: "label"; text: window.markup }
                PlainLabel { objectName: "title-label"; title: window.markup }
                PlainLabel { objectName: "long-title"; title: "w".repeat(100000) + window.markup }
                PlainText { objectName: "text"; title: window.markup }
                PlainButton { objectName: "button"; text: window.markup }
                PlainToolButton { objectName: "tool-button"; text: window.markup }
                TabBar { PlainTabButton { objectName: "tab-button"; text: window.markup } }
                PlainItemDelegate { objectName: "item-delegate"; text: window.markup }
                PlainSwitch { objectName: "switch"; text: window.markup }
                PlainCheckBox { objectName: "check-box"; text: window.markup }
                PlainComboBox { objectName: "combo"; model: [window.markup, "second"] }
                PlainComboBox { objectName: "role-combo"; textRole: "name"; model: [{ name: window.markup }] }
                PlainButton {
                    text: "tip"
                    PlainToolTip { objectName: "tool-tip"; visible: true; text: window.markup }
                }
                PlainTextField { objectName: "text-field"; placeholderText: window.markup }
                PlainTextArea { objectName: "text-area"; placeholderText: window.markup }
            }
            PlainDialog { objectName: "dialog"; title: window.markup; visible: true }
            PlainMenu {
                id: actions
                objectName: "action-menu"
                Action { text: window.markup }
            }
            Menu {
                id: menu
                objectName: "menu"
                PlainMenuItem { objectName: "menu-item"; text: window.markup }
                PlainMenuItem { objectName: "check-menu-item"; checkable: true; checked: true; text: window.markup }
            }
            Component.onCompleted: { menu.open(); actions.open() }
        })");
    // A QML error leaves no root object, and the lookups below would then have nothing to search.
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto find = [&](const char* name) { return findIn(engine, name); };
    for (const char* name : {"label", "title-label", "text", "button", "tool-button", "tab-button", "item-delegate", "switch",
                             "check-box", "tool-tip", "menu-item", "check-menu-item"})
        expectPlain(shownText(find(name)), name);
    // Field hints, a dialog's title and a menu's action rows.
    for (const char* name : {"text-field", "text-area"}) {
        auto* field = qobject_cast<QQuickItem*>(find(name));
        ASSERT_TRUE(field) << name;
        // The hint is an item that the control makes for itself and has no name to look for, so it
        // is found by its class.
        QObject* hint = nullptr;
        for (auto* child : field->childItems())
            if (child->inherits("QQuickPlaceholderText")) hint = child;
        expectPlain(hint, name);
    }
    expectPlain(find("dialog")->property("header").value<QObject*>(), "dialog");
    // The menu builds this row itself from an Action, so the plain title must come from PlainMenu
    // and not from an item written in the test.
    auto* actionRows = find("action-menu")->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(actionRows);
    expectPlain(findItemNamed(actionRows, "menu-item-title"), "action-menu");
    // A name longer than a screen is cut, never laid out whole.
    EXPECT_LE(find("long-title")->property("text").toString().size(), mgkit::safeTitleLength + 1);
    // The opened lists' rows.
    for (const char* name : {"combo", "role-combo"}) {
        auto* combo = find(name);
        ASSERT_TRUE(combo);
        EXPECT_TRUE(combo->property("displayText").toString().contains("<b>bold</b>"));
        auto* popup = combo->property("popup").value<QObject*>();
        // The rows of a list are made when it opens, so it is opened here and its row awaited.
        popup->setProperty("visible", true);
        QObject* row = nullptr;
        // The search for the row is part of the condition, which therefore leaves "row" set when
        // it succeeds.
        ASSERT_TRUE(spinUntil([&] {
            auto* list = popup->property("contentItem").value<QQuickItem*>();
            return list && (row = findItemNamed(list, "plain-control-text")) != nullptr;
        })) << name;
        expectPlain(row, name);
        popup->setProperty("visible", false);
    }
    // Rich text fetched its images about 1.5 s after it was drawn.
    spinUntil([] { return false; }, 2500ms);
    // The wait before this outlasts the 1.5 seconds a fetch took to start, so a late one would be
    // counted as well.
    EXPECT_EQ(listener.connections(), 0) << listener.heard().toStdString();
}

// The tool tips of chips that show an agent's, a file's or a friend's text read it as plain
// text, and fetch nothing.
TEST(PlainComponents, ChipToolTipsShowOutsideTextAsCharacters) {
    CountingListener listener;
    ASSERT_TRUE(listener.listening());
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.setInitialProperties({{"markup", hostileMarkup(listener.port())}});
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow {
            id: window
            required property string markup
            width: 900; height: 600; visible: true
            Column {
                spacing: 40
                SubagentChip { objectName: "subagent"; subagentId: "s"; title: window.markup; summary: "Explore"
                               stateText: "Running"; stateMark: "doing"; isRunning: true; elapsed: "3s"; expanded: false }
                PendingAttachmentChip { objectName: "upload"; name: "a.txt"; tooltip: window.markup; symbol: "doc" }
                FriendMentionChip { objectName: "mention"; summary: "@ann"; help: window.markup }
            }
        })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // The pointer moves below are sent to the window, which has to be on screen to show a tool
    // tip.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const char* name : {"subagent", "upload", "mention"}) {
        auto* chip = qobject_cast<QQuickItem*>(findIn(engine, name));
        ASSERT_TRUE(chip) << name;
        QTest::mouseMove(window, chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
        // Starts empty for each chip, so the tip of the chip before cannot pass for this one's.
        QObject* tip = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            // A chip may hold tool tips that are not showing, so only a visible one is taken.
            for (auto* t : chip->findChildren<QObject*>())
                if (t->inherits("QQuickToolTip") && t->property("visible").toBool()) tip = t;
            return tip != nullptr;
        })) << name;
        expectPlain(shownText(tip), name);
    }
    spinUntil([] { return false; }, 2500ms);
    EXPECT_EQ(listener.connections(), 0) << listener.heard().toStdString();
}

// A hover label makes its bubble only once it first shows: a row of badges holds many that never
// do. The bubble then shows its text above its control, hides as the pointer leaves, and one shown
// from the start is there in the first frame.
TEST(SharedControls, AHoverLabelMakesItsBubbleTheFirstTimeItShows) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow {
            width: 400; height: 300; visible: true
            Rectangle { objectName: "plain"; x: 40; y: 100; width: 40; height: 20; HoverLabel { text: "Pinned project" } }
            Rectangle { objectName: "off"; x: 160; y: 100; width: 40; height: 20; HoverLabel { text: "Never"; active: false } }
            Rectangle { objectName: "early"; x: 280; y: 100; width: 40; height: 20; HoverLabel { text: "At once"; shown: true } }
        })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Gives null as long as the label has not made its bubble, which is how the test tells "not
    // made" from "made but hidden".
    auto bubbleOf = [&](const char* name) -> QObject* {
        for (auto* o : findIn(engine, name)->findChildren<QObject*>())
            if (o->objectName() == "hover-label-bubble") return o;
        return nullptr;
    };
    auto textOf = [](QObject* bubble) { return bubble->property("text").toString(); };
    // Checked before the pointer has been moved, so nothing has asked for these two bubbles yet.
    EXPECT_EQ(bubbleOf("plain"), nullptr);
    EXPECT_EQ(bubbleOf("off"), nullptr);
    auto* early = bubbleOf("early");
    ASSERT_TRUE(early);
    // Not waited for: a label shown from the start must have its bubble there already.
    EXPECT_TRUE(early->property("visible").toBool());
    EXPECT_EQ(textOf(early), "At once");

    auto over = [&](const char* name) {
        auto* item = qobject_cast<QQuickItem*>(findIn(engine, name));
        QTest::mouseMove(window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };
    over("plain");
    QObject* bubble = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (bubble = bubbleOf("plain")) && bubble->property("visible").toBool(); }));
    EXPECT_EQ(textOf(bubble), "Pinned project");
    auto* content = qobject_cast<QQuickItem*>(bubble);
    // The bubble gets its height from the layout a little later, and with a height of zero the
    // next check would mean little.
    ASSERT_TRUE(spinUntil([&] { return content->height() > 0; }));
    // The bubble's lower edge must lie above y 100, where its control begins.
    EXPECT_LT(content->mapToScene(QPointF(0, content->height())).y(), 100.0);

    // One move serves two checks: it leaves "plain", whose bubble must go, and enters the inactive
    // label, which must not make one.
    over("off");
    ASSERT_TRUE(spinUntil([&] { return !bubble->property("visible").toBool(); }));
    // Leaves time for a bubble that should not come; checking at once would pass even if it came a
    // moment later.
    spinUntil([] { return false; }, 200ms);
    EXPECT_EQ(bubbleOf("off"), nullptr);
    over("plain");
    ASSERT_TRUE(spinUntil([&] { return bubble->property("visible").toBool(); }));
    // The same pointer as before: the second showing reuses the bubble.
    EXPECT_EQ(bubbleOf("plain"), bubble); // made once
}

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Each channel is made
// linear first, because sRGB values do not grow evenly with light.
double relativeLuminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white. Taking
// the larger value first makes the order of the arguments irrelevant.
double contrastOf(const QColor& a, const QColor& b) {
    const auto x = relativeLuminance(a), y = relativeLuminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

// A hover label's words are drawn in the text colour, readable on its bubble; the bubble takes no
// input, also while it fades, so a right-click on its spot reaches the view under it; showing it
// binds nothing in a loop.
TEST(SharedControls, AHoverLabelIsReadableAndAFadingBubbleLetsClicksThrough) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    // Set up before the load, so that warnings given while the bindings first run are caught too.
    WarningsCaught caught;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow {
            width: 400; height: 300; visible: true
            MouseArea {
                objectName: "under"
                property int presses: 0
                x: 0; y: 0; width: 400; height: 100
                acceptedButtons: Qt.RightButton
                onPressed: presses++
            }
            Rectangle { objectName: "pinned"; x: 180; y: 100; width: 40; height: 20; HoverLabel { text: "Pinned project" } }
            Rectangle { objectName: "edge"; x: 380; y: 0; width: 20; height: 20; HoverLabel { text: "View Options" } }
        })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* pinned = qobject_cast<QQuickItem*>(findIn(engine, "pinned"));
    auto* under = findIn(engine, "under");
    ASSERT_TRUE(pinned && under);
    QQuickItem* bubble = nullptr;
    // Several rounds, since the first makes the bubble and the later ones show it again.
    for (int round = 0; round < 3; ++round) {
        QTest::mouseMove(window, pinned->mapToScene(QPointF(20, 10)).toPoint());
        ASSERT_TRUE(spinUntil([&] {
            for (auto* o : pinned->findChildren<QQuickItem*>())
                if (o->objectName() == "hover-label-bubble") bubble = o;
            // Full opacity means that the fade in is over, so the fade checked below is the one
            // that goes out.
            return bubble && bubble->isVisible() && bubble->opacity() == 1.0 && bubble->height() > 0;
        })) << round;
        // The words against the bubble's body, as a menu's text stands against its own.
        QQuickItem *body = nullptr, *label = nullptr;
        // The bubble's parts are told apart by their class, as the test has no names for them.
        for (auto* child : bubble->childItems()) {
            if (child->inherits("QQuickRectangle")) body = child;
            if (child->inherits("QQuickText")) label = child;
        }
        ASSERT_TRUE(body && label);
        const auto ink = label->property("color").value<QColor>();
        const auto paper = body->property("color").value<QColor>();
        // 4.5 to 1 is the least contrast WCAG's AA level asks of normal text.
        EXPECT_GE(contrastOf(ink, paper), 4.5) << ink.name().toStdString() << " on " << paper.name().toStdString();

        // Off the label onto its bubble: it starts fading, and a right-click there is the view's.
        const auto spot = bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2)).toPoint();
        const int before = under->property("presses").toInt();
        QTest::mouseMove(window, spot);
        // The bubble must still be there as the click goes out, or the click would pass through an
        // empty spot and show nothing.
        ASSERT_TRUE(bubble->isVisible());
        QTest::mouseClick(window, Qt::RightButton, {}, spot);
        // Exactly one more press, so the click reached the area under the bubble.
        EXPECT_EQ(under->property("presses").toInt(), before + 1) << round;
        // Gone before the next round, so that round really sees it appear again.
        ASSERT_TRUE(spinUntil([&] { return !bubble->isVisible(); }));
    }
    // One at the window's edge stays inside it.
    auto* edge = qobject_cast<QQuickItem*>(findIn(engine, "edge"));
    // This control touches the window's right edge, from x 380 to 400, so a bubble centred on it
    // would stick out.
    QTest::mouseMove(window, edge->mapToScene(QPointF(10, 10)).toPoint());
    QQuickItem* edgeBubble = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (auto* o : edge->findChildren<QQuickItem*>())
            if (o->objectName() == "hover-label-bubble") edgeBubble = o;
        return edgeBubble && edgeBubble->isVisible() && edgeBubble->width() > 0;
    }));
    spinUntil([] { return false; }, 200ms);
    EXPECT_LE(edgeBubble->mapToScene(QPointF(edgeBubble->width(), 0)).x(), window->width() + 0.5);
    // Only binding loops count here; other warnings do not fail the test.
    for (const auto& w : caught.seen()) EXPECT_FALSE(w.contains("Binding loop")) << w.toStdString();
}

// An alert is as wide as its message or its title, whichever is longer, up to six tenths of
// the window; a long message wraps there.
TEST(SharedControls, AnAlertShowsItsWholeTitleBesideAShortMessage) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow {
            width: 900; height: 700; visible: true
            ErrorAlert { objectName: "short"; message: "Closed."; visible: true }
            ErrorAlert { objectName: "long"; message: "word ".repeat(400); visible: true }
        })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    for (const char* name : {"short", "long"}) {
        auto* alert = findIn(engine, name);
        ASSERT_TRUE(alert) << name;
        auto* title = alert->property("header").value<QObject*>();
        ASSERT_TRUE(title) << name;
        // Waits until the alert has fully opened, so the title and the width are measured at their
        // final size.
        ASSERT_TRUE(spinUntil([&] { return alert->property("opened").toBool(); })) << name;
        // With "Closed." as its message, a width taken from the message alone would cut the title.
        EXPECT_FALSE(title->property("truncated").toBool()) << name;
        // Six tenths of 900 is 540, the most that even the 400 words may ask for.
        EXPECT_LE(alert->property("width").toDouble(), 900 * 0.6) << name;
    }
}

// A multi-line error (git's, a host's) keeps its lines, plain; a long one shows whole and
// scrolls within six tenths of the window's height.
TEST(SharedControls, AnAlertShowsAMultiLineMessageWholeAndScrollsWhenLong) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    QStringList lines;
    // Each line holds a tag, so a message read as markup would lose characters and differ from the
    // text expected below.
    for (int i = 0; i < 400; ++i) lines << QStringLiteral("remote: line %1 of the hook's <b>output</b>").arg(i);
    engine.setInitialProperties({{"longMessage", lines.join('\n')}});
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import MossyGecko.UI
        ApplicationWindow {
            required property string longMessage
            width: 900; height: 700; visible: true
            ErrorAlert { objectName: "lines"; message: "error: failed to push\r\nhint: pull first\n\u001b[31mred"; visible: true }
            ErrorAlert { objectName: "long"; message: longMessage; visible: true }
        })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    // Waits for an alert to open and returns its message and the area it scrolls in. It uses
    // EXPECT because a failed ASSERT returns without a value, which a lambda with a result cannot
    // do.
    auto parts = [&](const char* name) {
        auto* alert = findIn(engine, name);
        EXPECT_TRUE(alert && spinUntil([&] { return alert->property("opened").toBool(); })) << name;
        auto* content = alert->property("contentItem").value<QQuickItem*>();
        return std::pair{qobject_cast<QQuickItem*>(findItemNamed(content, "error-alert-message")),
                         qobject_cast<QQuickItem*>(findItemNamed(content, "error-alert-scroll"))};
    };

    auto [short_, shortScroll] = parts("lines");
    ASSERT_TRUE(short_ && shortScroll);
    // A carriage return with newline becomes a plain newline, and the escape character its visible
    // picture. Unlike a title, an alert keeps its line breaks.
    EXPECT_EQ(short_->property("text").toString(), QString::fromUtf8("error: failed to push\nhint: pull first\n\u241b[31mred"));
    EXPECT_EQ(short_->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(short_->property("lineCount").toInt(), 3);
    EXPECT_DOUBLE_EQ(shortScroll->height(), short_->height()); // no scrolling for three lines

    auto [long_, scroll] = parts("long");
    ASSERT_TRUE(long_ && scroll);
    EXPECT_EQ(long_->property("text").toString(), lines.join('\n')); // all of it, nothing cut
    EXPECT_GE(long_->property("lineCount").toInt(), 400);
    // Six tenths of 700 is 420, far less than 400 lines need, so the rest must be reached by
    // scrolling.
    EXPECT_LE(scroll->height(), 700 * 0.6);
    // Shows that the content kept its full height and was not squeezed or cut to the area.
    EXPECT_GT(scroll->property("contentHeight").toDouble(), scroll->height() * 5);
    // Scrolled to its end, the last line is in view.
    scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->height());
    // The lower edge of what is in view, in the content's coordinates. At the end of the scroll it
    // must meet the message's own lower edge.
    const double shownTo = scroll->property("contentY").toDouble() + scroll->height();
    EXPECT_NEAR(shownTo, long_->height(), 1);
    // Its scroll bar shows at the message's trailing edge.
    auto* bar = qobject_cast<QQuickItem*>(findItemNamed(scroll->parentItem(), "error-alert-scroll-bar"));
    ASSERT_NE(bar, nullptr);
    // Brought into the scroll area's coordinates, so a left edge equal to the area's width means
    // that the bar stands right beside the text and not over it.
    const auto barBox = bar->mapRectToItem(scroll, QRectF(0, 0, bar->width(), bar->height()));
    // The short alert has a bar as well, but with nothing to scroll it stays hidden.
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findItemNamed(shortScroll->parentItem(), "error-alert-scroll-bar"))->isVisible());
    EXPECT_TRUE(bar->isVisible());
    // Visible is not enough: a bar can be there and be faded out, so its handle's opacity is
    // checked too.
    EXPECT_GT(bar->property("contentItem").value<QQuickItem*>()->opacity(), 0.5);
    EXPECT_GT(barBox.width(), 0);
    EXPECT_NEAR(barBox.left(), scroll->width(), 1) << barBox.x() << " beside " << scroll->width();
    saveShot(qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst()), "error-alert-long.png");
}

// Every engine's network refuses all but the app's own files; an image of the media folder loads.
TEST(LocalOnlyNetwork, TheEngineReachesNoAddressButTheAppsOwnFiles) {
    CountingListener listener;
    ASSERT_TRUE(listener.listening());
    const auto media = mgkit::MediaFile::directory();
    ASSERT_TRUE(media);
    // The name ends in a pattern that is replaced by random letters, so runs do not meet, and both
    // folders are removed when the test ends.
    QTemporaryDir inMedia(*media + "/network-test-XXXXXX"), outside;
    ASSERT_TRUE(inMedia.isValid() && outside.isValid());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(inMedia.filePath("own.png")));
    ASSERT_TRUE(image.save(outside.filePath("other.png")));
    // A link inside the folder to a file outside it is outside.
    ASSERT_TRUE(QFile::link(outside.filePath("other.png"), inMedia.filePath("link.png")));
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(listener.port());

    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.setInitialProperties({{"address", address}, {"own", QUrl::fromLocalFile(inMedia.filePath("own.png"))}});
    engine.loadData(R"(
        import QtQuick
        Window {
            id: window
            required property string address
            required property url own
            width: 300; height: 300; visible: true
            Image { objectName: "remote"; source: window.address + "/n.png" }
            Text { textFormat: Text.RichText; text: "<img src=\"" + window.address + "/t.png\">" }
            Image { objectName: "own"; source: window.own }
        })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* remote = findIn(engine, "remote");
    auto* own = findIn(engine, "own");
    ASSERT_TRUE(remote && own);
    // The own image must load in the same window, or the failed remote one could simply mean that
    // no image loads.
    EXPECT_TRUE(spinUntil([&] { return own->property("status").toInt() == 1; })); // Image.Ready
    EXPECT_TRUE(spinUntil([&] { return remote->property("status").toInt() == 3; })); // Image.Error

    // The manager itself, as image and text loads use it.
    auto* network = engine.networkAccessManager();
    ASSERT_TRUE(network);
    // Its replies delete themselves once finished: read them as they finish.
    auto fetch = [&](const QUrl& url) {
        auto* reply = network->get(QNetworkRequest(url));
        // Shared with the handler below, so the place for the result still exists if the reply
        // finishes after the wait has been given up.
        auto result = std::make_shared<std::optional<std::pair<QNetworkReply::NetworkError, QByteArray>>>();
        // Error and bytes are taken inside the signal, while the reply is still alive.
        QObject::connect(reply, &QNetworkReply::finished, [reply, result] { *result = std::pair{reply->error(), reply->readAll()}; });
        spinUntil([&] { return result->has_value(); }, 10s);
        // Without an answer in 10 seconds the result is a timeout with no bytes.
        return result->value_or(std::pair{QNetworkReply::TimeoutError, QByteArray()});
    };
    // The web and ftp addresses lead to the listener, so a request that got out would also be
    // counted. The others cover inline data, a file outside the media folder, the link to it, and
    // the folder itself, which is not a file.
    const QUrl refused[] = {QUrl(address + "/get.png"), QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(listener.port())),
                            QUrl(QStringLiteral("ftp://127.0.0.1:%1/x").arg(listener.port())), QUrl("data:text/plain,hello"),
                            QUrl::fromLocalFile(outside.filePath("other.png")),
                            QUrl::fromLocalFile(inMedia.filePath("link.png")),
                            QUrl::fromLocalFile(*media)};
    for (const auto& url : refused) EXPECT_NE(fetch(url).first, QNetworkReply::NoError) << url.toString().toStdString();
    // The counterpart to the refusals: the same manager still hands out a file from the media
    // folder, with its content.
    const auto [error, bytes] = fetch(QUrl::fromLocalFile(inMedia.filePath("own.png")));
    EXPECT_EQ(error, QNetworkReply::NoError);
    EXPECT_FALSE(bytes.isEmpty());

    spinUntil([] { return false; }, 2500ms);
    // Covers the whole test, also the image inside the rich text, whose failure no property here
    // reports.
    EXPECT_EQ(listener.connections(), 0) << listener.heard().toStdString();
}

// ---- the folder picker on the real mgd ----

TEST(LiveFolderPicker, StartsAtHomeListsTypedPathsAndCreatesFolders) {
    // Declared before the model and so destroyed after it: the model never outlives the process it
    // talks to.
    mgkit::testing::Daemon d;
    auto m = mgkit::testing::connectedModel(d);
    const auto root = std::filesystem::path(d.data().toStdString()).parent_path() / "browse";
    // The .git folder is what makes this entry a repository, which the symbol checked below
    // depends on.
    std::filesystem::create_directories(root / "Some Repo" / ".git");
    std::filesystem::create_directories(root / ".hidden");
    mgui::FolderPicker picker;
    picker.setHost(m.get());
    EXPECT_FALSE(picker.hasListing());
    picker.setIncludeHidden(true); // before the start: nothing is asked
    picker.setIncludeHidden(false);
    picker.start();
    ASSERT_TRUE(spinUntil([&] { return picker.hasListing(); }, 10s));
    EXPECT_EQ(picker.breadcrumbs().front().toMap()["name"].toString(), "~");

    picker.setPathText(QString::fromStdString(root.string()));
    // Setting the text does not move the picker; openTyped() asks for the folder.
    picker.openTyped();
    ASSERT_TRUE(spinUntil([&] { return picker.listingPath() == QString::fromStdString(root.string()); }, 10s));
    auto* rows = picker.entries();
    // Two folders exist on disk, but the dotted one is left out while hidden folders are off.
    ASSERT_EQ(rows->rowCount(), 1);
    const auto roles = rows->roleNames();
    // roleNames() maps numbers to names and key() looks up the reverse, so the test does not
    // depend on role numbers.
    EXPECT_EQ(rows->data(rows->index(0), roles.key("identifier")).toString(), "folder-entry-Some Repo");
    EXPECT_EQ(rows->data(rows->index(0), roles.key("symbol")).toString(), "arrow.triangle.branch");
    EXPECT_TRUE(picker.breadcrumbs().back().toMap()["last"].toBool());

    picker.setIncludeHidden(true);
    // The same rows object now has two entries: the model is updated in place, so a view bound to
    // it stays connected.
    ASSERT_TRUE(spinUntil([&] { return rows->rowCount() == 2; }, 10s));
    picker.createFolder("made");
    // Creating a folder also opens it, so the listing's path is the sign that both steps are done.
    ASSERT_TRUE(spinUntil([&] { return picker.listingPath().endsWith("/made"); }, 10s));
    EXPECT_EQ(picker.newFolderHint(), "Created in " + picker.listingPath() + " and opened.");
    picker.createFolder("");
    ASSERT_TRUE(spinUntil([&] { return !picker.error().isEmpty(); }, 10s));
    // A creation that fails reports through error() and leaves the picker in the folder it was
    // showing.
    EXPECT_TRUE(picker.listingPath().endsWith("/made"));
    // Stops the model while the process is still running, before both are destroyed.
    m->stop();
}

} // namespace
} // namespace mgdesktop::testing
