// The pacer driving the pacing state in time, on a clock the test moves by hand.
#include <gtest/gtest.h>

#include <map>

#include "MGKit/Transcript/TranscriptPacer.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace std::chrono_literals;

ChatEntry pacerSaid(std::string id, std::string text) { return entry::Assistant{std::move(id), std::move(text), {1, 1}}; }
ChatEntry pacerUser(std::string id) { return entry::User{std::move(id), {}}; }
ChatEntry pacerMedia(std::string id) { return MediaEntry{std::move(id), "a", "image/png", {}}; }

// The finish time is set along with the completed status; a call given another status keeps what
// running() left there.
ChatEntry pacerCall(std::string id, std::string status) {
    auto c = ToolCallEntry::running(std::move(id), "Read", "read");
    c.status = std::move(status);
    if (c.status == "completed") c.finishedAt = 5;
    return c;
}
ChatEntry pacerGroup(std::vector<std::string> ids) {
    std::vector<ToolCallEntry> calls;
    // as() points into the temporary that pacerCall returns. The push copies the call while that
    // temporary still lives, which is until the end of the statement.
    for (auto& id : ids) calls.push_back(*pacerCall(std::move(id), "completed").as<ToolCallEntry>());
    // Needs at least one id, because front() on an empty vector is undefined. The row is named
    // after its first call, so g1 and h1 give group-g1. Braces evaluate left to right, so the name
    // is built before the calls are moved out.
    return entry::ToolGroup{"group-" + calls.front().id, std::move(calls)};
}

// The key has to be the one given to update(): asked with another key, the pacing answers with the
// whole view, and waiting rows would be counted as shown.
std::size_t pacerShown(const TranscriptPacer& p, const std::vector<ChatEntry>& e) {
    return p.pacing().shown(e, "chat").entries.size();
}

// No start() comes first here, so the entries count as already seen although the update is
// animated: both rows show and no timer is left on the clock.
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
    // Puts the chat up as empty, so the rows of the next update are new ones to step through
    // instead of rows already seen.
    p.start("chat");
    const std::vector<ChatEntry> e{pacerUser("user-1"), pacerSaid("a", "hi")};
    p.update(e, "chat", true, false);
    EXPECT_TRUE(p.isStepping());
    EXPECT_EQ(pacerShown(p, e), 0u);
    // The first step is due at once but runs from the clock, not inside update(). Advancing by
    // zero lets it fire.
    clock.advance(0ms);
    EXPECT_EQ(pacerShown(p, e), 1u);
    EXPECT_TRUE(p.steppedRows().contains("user-1"));
    EXPECT_DOUBLE_EQ(p.stepDuration(), 0.22);
    // The next step waits the step and a frame: 0.22 s + 1/30 s.
    clock.advance(252ms);
    // 252 ms is just short of the 253.3 ms wait and the next 2 ms pass it, so the two checks hold
    // the wait from both sides.
    EXPECT_EQ(pacerShown(p, e), 1u);
    clock.advance(2ms);
    EXPECT_EQ(pacerShown(p, e), 2u);
    EXPECT_TRUE(p.steppedRows().contains("a"));
    // With both rows out the pass is still active; it ends when its next wait runs out and finds
    // nothing pending, which 300 ms covers.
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
    // Two waits are needed: the first ends by showing the second row, the second by finding
    // nothing left and stopping the pass.
    clock.advance(300ms);
    clock.advance(300ms);
    ASSERT_FALSE(p.isStepping());
    ASSERT_EQ(clock.pending(), 0u);
    for (const auto& entries : {e, std::vector<ChatEntry>{pacerUser("user-0"), pacerSaid("z", "before"), e[0], e[1]}}) {
        const auto revision = p.revision();
        p.update(entries, "chat", true, false);
        EXPECT_FALSE(p.isStepping());
        EXPECT_EQ(clock.pending(), 0u);
        // An update without numbers moves the revision even when the entries are the same.
        // Numbered updates can leave it alone, as NumberedUpdatesPaceAsUnnumberedOnes checks.
        EXPECT_NE(p.revision(), revision);
        EXPECT_EQ(pacerShown(p, entries), entries.size());
    }
    // A new row at the end is stepped as before.
    p.update({pacerUser("user-0"), pacerSaid("z", "before"), e[0], e[1], pacerUser("user-2")}, "chat", true, false);
    // The loop's last round already took in user-0 and z, so user-2 is the one row still waiting.
    EXPECT_TRUE(p.isStepping());
}

TEST(TranscriptPacer, ManyPendingStepsAreShorterButNeverUnderTheMinimum) {
    struct Case {
        int rows;
        double duration;
    };
    // A step lasts 0.44 s divided by the pending steps, held between 0.08 and 0.22 s. Five rows
    // give 0.088 s; eight would give 0.055 s and are raised to 0.08 s.
    for (const Case c : {Case{2, 0.22}, Case{3, 0.44 / 3}, Case{4, 0.11}, Case{5, 0.088}, Case{8, 0.08}, Case{20, 0.08}}) {
        ManualClock clock;
        TranscriptPacer p(clock);
        p.start("chat");
        std::vector<ChatEntry> e;
        for (int i = 0; i < c.rows; ++i) e.push_back(pacerUser("user-" + std::to_string(i)));
        p.update(e, "chat", true, false);
        clock.advance(0ms);
        // The step being taken counts as pending too: three rows give 0.44 / 3, where counting the
        // two left over would give 0.22.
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
    // Nine advances of 114 ms reach 1026 ms. One row per 113.3 ms would show about ten rows by
    // then, so reaching 30 takes a batch, and the check on the count before the last advance shows
    // that it came late.
    EXPECT_LT(before, 30u);
    EXPECT_EQ(pacerShown(p, e), 30u);
    // A batch gets the longest duration, not the 0.08 s that so many pending steps would give.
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
    // Pausing holds the steps back without ending the pass, so the pacer still reports that it is
    // stepping.
    EXPECT_TRUE(p.isStepping());
    p.setPaused(false);
    clock.advance(50ms);
    EXPECT_EQ(pacerShown(p, e), 1u);
    const auto stepped = p.steppedRows();
    // Without animation the remaining two rows show at once, and the timer waiting for the next
    // step has to go with the pass.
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
            // Clearing the loading mark is enough to let the row through on the next frame, well
            // before the half second is up.
            p.setLoading("m1", false);
            clock.advance(16ms);
            EXPECT_EQ(pacerShown(p, e), 1u) << "released";
        } else {
            clock.advance(290ms);
            // 200 + 290 = 490 ms is still inside the half second; the next 30 ms make 520 ms and
            // pass it.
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
    // Shows the call running first. A call first seen completed would have no finish step, and so
    // nothing to raise the count.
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
    // Setting the expanded calls before any update stores them but must not invent a key, since
    // there is no last update to repeat.
    EXPECT_FALSE(p.pacing().key());
    p.start("chat");
    p.update({pacerUser("user-1")}, "chat", true, false);
    p.setUserExpanded({"y"});
    EXPECT_EQ(p.pacing().userExpanded, std::set<std::string>{"y"});
    // The repeated update keeps the key and the animation, so the row still waiting is not shown
    // at once.
    EXPECT_TRUE(p.isStepping());
}

// Numbered updates take the last entries again, or with earlier ones in front, without looking at
// every one: what the pacer then shows and will step through is what unnumbered updates give.
TEST(TranscriptPacer, NumberedUpdatesPaceAsUnnumberedOnes) {
    ManualClock clock;
    // Both pacers run on one clock, so their steps fall due at the same moments and a difference
    // can only come from the numbers.
    TranscriptPacer numbered(clock), plain(clock);
    std::map<std::string, std::uint64_t> numberOf;
    std::uint64_t next = 1;
    auto numbers = [&](const std::vector<ChatEntry>& e) {
        std::vector<std::uint64_t> out;
        for (const auto& x : e) {
            // A number stands for an entry's content, not just its row. Call c keeps its row id
            // when it completes, so the suffix gives it a new number; otherwise the change would
            // look like the same entry.
            auto& n = numberOf[x.rowId() + (x == ChatEntry(pacerCall("c", "completed")) ? "+done" : "")];
            // The map makes a missing number zero, and numbering starts at 1, so zero means not
            // yet given.
            if (n == 0) n = next++;
            out.push_back(n);
        }
        return out;
    };
    auto update = [&](const std::vector<ChatEntry>& e, bool animated, bool working = false) {
        const auto n = numbers(e);
        numbered.update(std::span<const ChatEntry>(e), std::span<const std::uint64_t>(n), "chat", animated, working);
        plain.update(e, "chat", animated, working);
    };
    auto same = [&](const std::vector<ChatEntry>& e, const std::string& when) {
        const auto& a = numbered.pacing();
        const auto& b = plain.pacing();
        EXPECT_EQ(a.shown(e, "chat"), b.shown(e, "chat")) << when;
        EXPECT_EQ(a.pendingSteps(e), b.pendingSteps(e)) << when;
        EXPECT_EQ(a.runningShown(), b.runningShown()) << when;
        EXPECT_EQ(a.pendingSince(), b.pendingSince()) << when;
        EXPECT_EQ(a.showsWorking(), b.showsWorking()) << when;
        EXPECT_EQ(numbered.isStepping(), plain.isStepping()) << when;
    };
    auto run = [&] {
        // Forty advances of 100 ms give the pass four seconds to run out.
        for (int i = 0; i < 40; ++i) clock.advance(100ms);
    };
    auto page = [](int n) {
        const auto k = std::to_string(n);
        return std::vector<ChatEntry>{pacerUser("user-p" + k), pacerSaid("p" + k, "one\n\ntwo"), pacerGroup({"g" + k, "h" + k}),
                                      pacerCall("r" + k, "in_progress"), pacerMedia("m" + k)};
    };
    std::vector<ChatEntry> e{pacerUser("user-1"), pacerCall("c", "in_progress"), pacerSaid("a", "first\n\nsecond\n\nthird")};
    auto before = [&](int n) {
        auto p = page(n);
        e.insert(e.begin(), p.begin(), p.end());
    };
    // Held while a page comes (shown at once), then paced with the same entries.
    update(e, false);
    same(e, "first");
    auto revision = numbered.revision();
    update(e, true);
    same(e, "the same entries paced");
    // The same numbers without the working flag are recognised as no change, even though the
    // update went from unanimated to animated.
    EXPECT_EQ(numbered.revision(), revision) << "nothing changed";
    before(1);
    update(e, false);
    same(e, "a page shown at once");
    EXPECT_NE(numbered.revision(), revision);
    EXPECT_EQ(numbered.laterRevision(), revision) << "the later entries' pacing is as it was";
    update(e, true);
    same(e, "the page paced");
    before(2);
    update(e, true);
    same(e, "a page paced");
    // A call finishing and a new row are stepped through; a page coming meanwhile is looked at whole.
    e[e.size() - 2] = pacerCall("c", "completed");
    e.push_back(pacerUser("user-2"));
    update(e, true);
    same(e, "new rows");
    EXPECT_TRUE(numbered.isStepping());
    clock.advance(0ms);
    before(3);
    update(e, true);
    same(e, "a page while stepping");
    run();
    same(e, "stepped through");
    EXPECT_FALSE(numbered.isStepping());
    before(4);
    revision = numbered.laterRevision();
    update(e, true);
    same(e, "a page after stepping");
    EXPECT_EQ(numbered.laterRevision(), revision);
    // The working flag, a new key and an unnumbered update are taken whole.
    update(e, true, true);
    same(e, "working");
    update(e, false, true);
    before(5);
    update(e, false, true);
    same(e, "a page while working");
    // An unnumbered update under another key comes in between, so the numbers from before must not
    // be used to take the next chat update as a page in front.
    numbered.update(e, "other", false, false);
    plain.update(e, "other", false, false);
    before(6);
    update(e, false);
    EXPECT_EQ(numbered.pacing().shown(e, "chat"), plain.pacing().shown(e, "chat"));
}

} } // namespace
} // namespace mgkit
