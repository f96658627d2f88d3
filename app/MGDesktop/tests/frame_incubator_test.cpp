// The engines' incubation controller: how long a slice builds after a frame, and asynchronous
// loads finishing in slices after the frames of a shown window, or by its timer where no window
// shows.
#include <cmath>
#include <limits>

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "MGUI/Controls/FrameIncubator.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgkit::testing::spinUntil;
using mgui::FrameIncubator;
using mgui::IncubationBudget;

TEST(FrameIncubator, ASliceTakesWhatTheFrameLeavesWithinItsBounds) {
    struct Case {
        double intervalMs, costMs;
        int sliceMs;
        const char* what;
    };
    const Case cases[] = {
        {1000.0 / 60, 1.0, 4, "a cheap frame at 60 Hz: the most"},
        {1000.0 / 60, 9.0, 3, "a frame of 9 ms leaves 3 after the reserve"},
        {1000.0 / 60, 10.0, 2, "a frame of 10 ms leaves 2 after the reserve"},
        {1000.0 / 60, 12.0, 1, "under a millisecond left: still one"},
        {1000.0 / 60, 40.0, 1, "a frame over its interval: still one, so building moves on"},
        {1000.0 / 144, 1.0, 1, "144 Hz leaves one"},
        {1000.0 / 120, 1.0, 3, "120 Hz leaves its interval less the cost and the reserve"},
        {1000.0 / 30, 20.0, 4, "30 Hz leaves more than the most"},
        {1000.0 / 60, -3.0, 4, "a cost below zero counts as none"},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 1, "no interval known"},
    };
    for (const auto& c : cases) EXPECT_EQ(IncubationBudget::sliceMs(c.intervalMs, c.costMs), c.sliceMs) << c.what;
}

// Work that ran between the frame and its slice (the transcript's rows made ahead of a scroll)
// takes from the slice: the two together had a scroll step wait a frame's time.
TEST(FrameIncubator, WorkBeforeTheSliceTakesFromIt) {
    struct Case {
        double costMs, spentMs;
        int sliceMs;
        const char* what;
    };
    const Case cases[] = {
        {1.0, 0.0, 4, "nothing before it: the most"},
        {1.0, 1.5, 2, "a row and a half made ahead leaves two"},
        {1.0, 2.9, 1, "most of the bound spent"},
        {1.0, 6.0, 1, "more than the bound spent: still one, so building moves on"},
        {9.0, 1.0, 2, "a costly frame and work after it"},
        {1.0, -2.0, 4, "time below zero counts as none"},
    };
    for (const auto& c : cases) EXPECT_EQ(IncubationBudget::sliceMs(1000.0 / 60, c.costMs, c.spentMs), c.sliceMs) << c.what;
}

// A window whose Loader builds 300 rows asynchronously once `go` is set.
constexpr const char* loadingWindow = R"(
    import QtQuick
    Window { width: 400; height: 300
        property bool go: false
        property alias loader: rows
        Loader { id: rows; asynchronous: true; active: parent.go
            sourceComponent: Column { Repeater { model: 300
                Rectangle { required property int index; width: 300; height: 20
                    Text { text: "row " + parent.index } } } } } })";

class FrameIncubatorTest : public ::testing::TestWithParam<bool> {};

TEST_P(FrameIncubatorTest, AsynchronousLoadsFinishInSlicesAfterFramesOrByTheTimerWhereNoWindowShows) {
    const bool shown = GetParam();
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(loadingWindow);
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    // The window put none of its own in its place.
    auto* incubator = dynamic_cast<FrameIncubator*>(engine.incubationController());
    ASSERT_NE(incubator, nullptr);
    if (shown) {
        window->show();
        ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }));
    }
    window->setProperty("go", true);
    auto* loader = window->property("loader").value<QObject*>();
    ASSERT_TRUE(spinUntil([&] { return loader->property("status").toInt() == 1; /* Loader.Ready */ }));
    EXPECT_GT(incubator->slices(), 0);
    if (shown) EXPECT_LT(incubator->timerSlices(), incubator->slices()) << "no slice came after a frame";
    else EXPECT_EQ(incubator->timerSlices(), incubator->slices()) << "a slice came after a frame of a hidden window";
}

INSTANTIATE_TEST_SUITE_P(Windows, FrameIncubatorTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Shown" : "Hidden"; });

} // namespace
} // namespace mgdesktop::testing
