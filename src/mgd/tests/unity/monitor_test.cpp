// The monitor's time windows for pending open and quit requests, measured on a clock the test
// moves, and the events it sends (none for an edit that changes nothing).
#include <gtest/gtest.h>

#include "mgd/app/app.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "mgd/unity/monitor.hpp"

namespace mgd::unity_testing {
namespace {

using namespace std::chrono_literals;
using mgd::unity::UnityMonitor;
using mgd::unity::UnityState;

class Monitor : public ::testing::Test {
protected:
    Monitor()
        : app(app::App::open_at(core::paths::Paths::at(dir.path()), core::RunArgs{})), events(app->events.subscribe(io.get_executor())),
          monitor(std::filesystem::path("/nowhere/unity"), [this] { return now; }) {}

    // The unityChanged events sent since the last call.
    int sent() {
        int n = 0;
        while (auto* e = std::get_if<core::events::EventPtr>(&(received = events.try_next())))
            n += (*e)->name == "unityChanged";
        return n;
    }

    testing::TempDir dir;
    boost::asio::io_context io;
    std::shared_ptr<app::App> app;
    core::events::Subscription events;
    core::events::Received received;
    UnityMonitor::Clock::time_point now{};
    UnityMonitor monitor;
    const mg_proto::domain::UnityEditor editor{42, "6000.0.1f1", "idle", mg_proto::domain::UnityPlayMode::Stopped};
};

TEST_F(Monitor, AQuitStaysMarkedForSixtySecondsWhileTheEditorRuns) {
    monitor.set_editor(*app, "w", editor);
    monitor.request(*app, "w", [](UnityState& s) { s.quitting = true; });
    EXPECT_EQ(sent(), 2);
    now += 59s;
    monitor.set_editor(*app, "w", editor);
    EXPECT_TRUE(monitor.state("w").quitting);
    EXPECT_EQ(sent(), 0);
    now += 1s;
    monitor.set_editor(*app, "w", editor);
    EXPECT_FALSE(monitor.state("w").quitting);
    EXPECT_EQ(sent(), 1);
    // The request time went with the mark: a later quit starts a window of its own.
    monitor.request(*app, "w", [](UnityState& s) { s.quitting = true; });
    now += 30s;
    monitor.set_editor(*app, "w", editor);
    EXPECT_TRUE(monitor.state("w").quitting);
}

TEST_F(Monitor, AnOpenStaysMarkedForFiveMinutesUntilTheEditorIsSeen) {
    monitor.request(*app, "w", [](UnityState& s) { s.opening = true; });
    now += 299s;
    monitor.set_editor(*app, "w", std::nullopt);
    EXPECT_TRUE(monitor.state("w").opening);
    // A second request restarts the window.
    monitor.request(*app, "w", [](UnityState& s) { s.opening = true; });
    now += 2s;
    monitor.set_editor(*app, "w", std::nullopt);
    EXPECT_TRUE(monitor.state("w").opening);
    now += 298s;
    monitor.set_editor(*app, "w", std::nullopt);
    EXPECT_FALSE(monitor.state("w").opening);
    sent();
    monitor.request(*app, "w", [](UnityState& s) { s.opening = true; });
    monitor.set_editor(*app, "w", editor);
    EXPECT_FALSE(monitor.state("w").opening);
    EXPECT_EQ(monitor.state("w").editor, editor);
}

TEST_F(Monitor, UnchangedStatesSendNothingAndUnknownWorkspacesAreFresh) {
    EXPECT_EQ(monitor.state("x"), UnityState::fresh("x"));
    EXPECT_FALSE(monitor.editor_open("x"));
    EXPECT_TRUE(monitor.states().empty());
    monitor.update(*app, "x", [](UnityState& s) { s.opening = false; });
    monitor.set_play_mode(*app, "x", mg_proto::domain::UnityPlayMode::Playing);
    monitor.set_editor(*app, "x", std::nullopt);
    EXPECT_EQ(sent(), 0);
    // The poll's report without an editor still records the workspace.
    EXPECT_EQ(monitor.states().size(), 1u);
}

} // namespace
} // namespace mgd::unity_testing
