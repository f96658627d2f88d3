// The pacer driving the pacing state in time, on a clock the test moves by hand.
#include <gtest/gtest.h>

#include "MGKit/Transcript/TranscriptPacer.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace std::chrono_literals;

ChatEntry pacerSaid(std::string id, std::string text) { return entry::Assistant{std::move(id), std::move(text), {1, 1}}; }
ChatEntry pacerUser(std::string id) { return entry::User{std::move(id), {}}; }
ChatEntry pacerMedia(std::string id) { return MediaEntry{std::move(id), "a", "image/png", {}}; }

std::size_t pacerShown(const TranscriptPacer& p, const std::vector<ChatEntry>& e) {
    return p.pacing().shown(e, "chat").entries.size();
}

TEST(TranscriptPacer, AFirstUpdateShowsEverythingAtOnce) {
    ManualClock clock;
    TranscriptPacer p(clock);
    const std::vector<ChatEntry> e{pacerUser("user-1"), pacerSaid("a", "hi")};
    p.update(e, "chat", true, false);
    EXPECT_FALSE(p.isStepping());
    EXPECT_EQ(pacerShown(p, e), 2u);
    EXPECT_TRUE(p.steppedRows().empty());
    EXPECT_EQ(clock.pending(), 0u);
}

TEST(TranscriptPacer, AStartedChatRevealsOneRowPerStepAndStopsWhenDone) {
    ManualClock clock;
    TranscriptPacer p(clock);
    p.start("chat");
    const std::vector<ChatEntry> e{pacerUser("user-1"), pacerSaid("a", "hi")};
    p.update(e, "chat", true, false);
    EXPECT_TRUE(p.isStepping());
    EXPECT_EQ(pacerShown(p, e), 0u);
    clock.advance(0ms);
    EXPECT_EQ(pacerShown(p, e), 1u);
    EXPECT_TRUE(p.steppedRows().contains("user-1"));
    EXPECT_DOUBLE_EQ(p.stepDuration(), 0.22);
    // The next step waits the step and a frame: 0.22 s + 1/30 s.
    clock.advance(252ms);
    EXPECT_EQ(pacerShown(p, e), 1u);
    clock.advance(2ms);
    EXPECT_EQ(pacerShown(p, e), 2u);
    EXPECT_TRUE(p.steppedRows().contains("a"));
    clock.advance(300ms);
    EXPECT_FALSE(p.isStepping());
    EXPECT_EQ(clock.pending(), 0u);
    // A later animated update starts stepping again.
    auto more = e;
    more.push_back(pacerUser("user-2"));
    p.update(more, "chat", true, false);
    EXPECT_TRUE(p.isStepping());
    clock.advance(0ms);
    EXPECT_EQ(pacerShown(p, more), 3u);
}

// A page of earlier rows, or the same rows again, leaves nothing to step through: no pass is
// started, and the earlier rows show at once.
TEST(TranscriptPacer, AnUpdateWithNothingToStepStartsNoPass) {
    ManualClock clock;
    TranscriptPacer p(clock);
    p.start("chat");
    const std::vector<ChatEntry> e{pacerUser("user-1"), pacerSaid("a", "hi")};
    p.update(e, "chat", true, false);
    clock.advance(0ms);
    clock.advance(300ms);
    clock.advance(300ms);
    ASSERT_FALSE(p.isStepping());
    ASSERT_EQ(clock.pending(), 0u);
    for (const auto& entries : {e, std::vector<ChatEntry>{pacerUser("user-0"), pacerSaid("z", "before"), e[0], e[1]}}) {
        const auto revision = p.revision();
        p.update(entries, "chat", true, false);
        EXPECT_FALSE(p.isStepping());
        EXPECT_EQ(clock.pending(), 0u);
        EXPECT_NE(p.revision(), revision);
        EXPECT_EQ(pacerShown(p, entries), entries.size());
    }
    // A new row at the end is stepped as before.
    p.update({pacerUser("user-0"), pacerSaid("z", "before"), e[0], e[1], pacerUser("user-2")}, "chat", true, false);
    EXPECT_TRUE(p.isStepping());
}

TEST(TranscriptPacer, ManyPendingStepsAreShorterButNeverUnderTheMinimum) {
    struct Case {
        int rows;
        double duration;
    };
    for (const Case c : {Case{2, 0.22}, Case{3, 0.44 / 3}, Case{4, 0.11}, Case{5, 0.088}, Case{8, 0.08}, Case{20, 0.08}}) {
        ManualClock clock;
        TranscriptPacer p(clock);
        p.start("chat");
        std::vector<ChatEntry> e;
        for (int i = 0; i < c.rows; ++i) e.push_back(pacerUser("user-" + std::to_string(i)));
        p.update(e, "chat", true, false);
        clock.advance(0ms);
        EXPECT_NEAR(p.stepDuration(), c.duration, 1e-9) << c.rows;
    }
}

TEST(TranscriptPacer, ALagOfASecondTakesTheRestInOneBatch) {
    ManualClock clock;
    TranscriptPacer p(clock);
    p.start("chat");
    std::vector<ChatEntry> e;
    for (int i = 0; i < 30; ++i) e.push_back(pacerUser("user-" + std::to_string(i)));
    p.update(e, "chat", true, false);
    clock.advance(0ms);
    std::size_t before = 0;
    // Steps of 0.08 s (plus a frame) until the oldest pending step has waited a second.
    for (int i = 0; i < 9; ++i) {
        before = pacerShown(p, e);
        clock.advance(114ms);
    }
    EXPECT_LT(before, 30u);
    EXPECT_EQ(pacerShown(p, e), 30u);
    EXPECT_DOUBLE_EQ(p.stepDuration(), 0.22);
}

TEST(TranscriptPacer, PausedStepsWaitAndAnUnanimatedUpdateStopsThem) {
    ManualClock clock;
    TranscriptPacer p(clock);
    p.start("chat");
    const std::vector<ChatEntry> e{pacerUser("user-1"), pacerUser("user-2"), pacerUser("user-3")};
    p.setPaused(true);
    p.update(e, "chat", true, false);
    clock.advance(500ms);
    EXPECT_EQ(pacerShown(p, e), 0u);
    EXPECT_TRUE(p.isStepping());
    p.setPaused(false);
    clock.advance(50ms);
    EXPECT_EQ(pacerShown(p, e), 1u);
    const auto stepped = p.steppedRows();
    p.update(e, "chat", false, false);
    EXPECT_FALSE(p.isStepping());
    EXPECT_EQ(pacerShown(p, e), 3u);
    EXPECT_EQ(p.steppedRows(), stepped); // same key: kept
    EXPECT_EQ(clock.pending(), 0u);
}

TEST(TranscriptPacer, ALoadingMediaRowWaitsAtMostHalfASecond) {
    for (bool released : {true, false}) {
        ManualClock clock;
        TranscriptPacer p(clock);
        p.start("chat");
        const std::vector<ChatEntry> e{pacerMedia("m1")};
        p.setLoading("m1", true);
        p.update(e, "chat", true, false);
        clock.advance(200ms);
        EXPECT_EQ(pacerShown(p, e), 0u);
        if (released) {
            p.setLoading("m1", false);
            clock.advance(16ms);
            EXPECT_EQ(pacerShown(p, e), 1u) << "released";
        } else {
            clock.advance(290ms);
            EXPECT_EQ(pacerShown(p, e), 0u);
            clock.advance(30ms);
            EXPECT_EQ(pacerShown(p, e), 1u) << "timed out";
        }
    }
}

TEST(TranscriptPacer, AFinishingCallRaisesTheShrinkCountOncePerStep) {
    ManualClock clock;
    TranscriptPacer p(clock);
    auto running = ToolCallEntry::running("t1", "Read", "read");
    p.update({running}, "chat", false, true);
    auto done = running;
    done.status = "completed";
    done.finishedAt = 10;
    p.update({done}, "chat", true, true);
    clock.advance(0ms);
    EXPECT_EQ(p.shrinkStep(), 1);
    clock.advance(1s);
    EXPECT_EQ(p.shrinkStep(), 1);
}

TEST(TranscriptPacer, UserExpandedCallsRepeatTheLastUpdate) {
    ManualClock clock;
    TranscriptPacer p(clock);
    p.setUserExpanded({"x"});
    EXPECT_EQ(p.pacing().userExpanded, std::set<std::string>{"x"});
    EXPECT_FALSE(p.pacing().key());
    p.start("chat");
    p.update({pacerUser("user-1")}, "chat", true, false);
    p.setUserExpanded({"y"});
    EXPECT_EQ(p.pacing().userExpanded, std::set<std::string>{"y"});
    EXPECT_TRUE(p.isStepping());
}

} } // namespace
} // namespace mgkit
