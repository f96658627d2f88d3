// Parking, the kept height of the row stack, and the scroll rules: pinning, pacing, parking modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "MGKit/Transcript/CopyFeedback.hpp"
#include "MGKit/Transcript/TranscriptParking.hpp"
#include "MGKit/Transcript/TranscriptScrolling.hpp"
#include "MGKit/Transcript/TranscriptStack.hpp"
#include "MGKit/Transcript/WorkingRowState.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

std::vector<std::string> parkingRows(int n) {
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) ids.push_back("r" + std::to_string(i));
    return ids;
}

TEST(TranscriptParking, EndModeKeepsTwoViewportsBuilt) {
    TranscriptParking p;
    const auto ids = parkingRows(20);
    for (const auto& id : ids) p.measured(id, 100);
    p.update(ids, TranscriptParking::Mode::end);
    EXPECT_TRUE(p.parked().empty()); // no viewport yet
    p.viewportHeight = 300;
    p.update(ids, TranscriptParking::Mode::end);
    // Rows with more than 600 points below them are parked; the last seven stay built.
    EXPECT_EQ(p.parked().size(), 13u);
    EXPECT_TRUE(p.parked().contains("r12"));
    EXPECT_FALSE(p.parked().contains("r13"));
    EXPECT_EQ(p.wereParked().size(), 13u);
    // A parked or held row keeps its stored height.
    p.measured("r0", 5);
    EXPECT_EQ(p.heights().at("r0"), 100);
    // Off unparks everything into holding; releasing ends the holding.
    p.update(ids, TranscriptParking::Mode::off);
    EXPECT_TRUE(p.parked().empty());
    EXPECT_EQ(p.holding().size(), 13u);
    ASSERT_NE(p.heldHeight("r0"), nullptr);
    EXPECT_EQ(*p.heldHeight("r0"), 100);
    p.takeChangedRows();
    EXPECT_TRUE(p.releaseHeld());
    // Only the released rows changed.
    auto released = p.takeChangedRows();
    ASSERT_TRUE(released);
    std::sort(released->begin(), released->end());
    std::vector<std::size_t> places(13);
    std::iota(places.begin(), places.end(), std::size_t(0));
    EXPECT_EQ(*released, places);
    EXPECT_FALSE(p.releaseHeld());
    EXPECT_EQ(p.heldHeight("r0"), nullptr);
}

TEST(TranscriptParking, AnUnmeasuredRowIsNeverParkedAndAddsNothing) {
    TranscriptParking p;
    p.viewportHeight = 100;
    const auto ids = parkingRows(5);
    for (int i = 0; i < 5; ++i)
        if (i != 1) p.measured(ids[std::size_t(i)], 100);
    p.update(ids, TranscriptParking::Mode::end);
    EXPECT_EQ(p.parked(), (TranscriptParking::RowSet{"r0"})); // r1 unmeasured: r0 has 300 below
}

// Rows put in above the others (pages of earlier rows) and rows gone from the middle: after two
// passes at a place, exactly the rows far from the view are parked, by the heights each row was
// measured to, also a row measured after the rows changed.
TEST(TranscriptParking, PassesFollowTheRowsWhenRowsComeAboveOrGo) {
    TranscriptParking p;
    p.viewportHeight = 100;
    std::vector<std::string> ids = parkingRows(60);
    for (const auto& id : ids) p.measured(id, 50);
    p.update(ids, TranscriptParking::Mode::view);
    auto settleAt = [&](double top) {
        p.scrolled(top + 1000);
        p.scrolled(top);
        p.scrolled(top + 1000);
        p.scrolled(top);
    };
    auto expectParking = [&](const char* what, double top) {
        settleAt(top);
        double y = 0;
        for (const auto& id : ids) {
            const auto h = p.heights().find(id);
            if (h == p.heights().end()) {
                EXPECT_FALSE(p.parked().contains(id)) << what << " " << id;
                continue;
            }
            const double from = y, to = y + h->second;
            if (to >= top - 100 && from <= top + 200) {
                EXPECT_FALSE(p.parked().contains(id)) << what << " " << id;
            }
            if (from > top + 400 || to < top - 300) {
                EXPECT_TRUE(p.parked().contains(id)) << what << " " << id;
            }
            y = to;
        }
    };
    expectParking("at the start", 2000);
    std::vector<std::string> page;
    for (int i = 0; i < 20; ++i) page.push_back("e" + std::to_string(i));
    for (const auto& id : page) p.measured(id, 80);
    ids.insert(ids.begin(), page.begin(), page.end());
    // Rows unparked before the page came are still due, at their new places; the page's rows are new.
    p.takeChangedRows();
    const auto before = p.parked();
    p.scrolled(2600);
    std::set<std::size_t> expected;
    for (std::size_t i = 0; i < 20; ++i) expected.insert(i);
    for (std::size_t i = 20; i < ids.size(); ++i)
        if (before.contains(ids[i]) != p.parked().contains(ids[i])) expected.insert(i);
    ASSERT_GT(expected.size(), 20u);
    EXPECT_EQ(p.update(ids, TranscriptParking::Mode::view), std::optional<std::size_t>(20));
    const auto changed = p.takeChangedRows();
    ASSERT_TRUE(changed) << "rows put in above: the others' places move";
    EXPECT_EQ(std::set<std::size_t>(changed->begin(), changed->end()), expected);
    EXPECT_EQ(p.update(ids, TranscriptParking::Mode::view), std::optional<std::size_t>(0));
    p.scrolled(3600); // where the reader was, below the page
    p.measured("r40", 500); // built, near the view: not parked, so measured
    expectParking("a page above", 1600);
    ids.insert(ids.begin(), "f0");
    p.update(ids, TranscriptParking::Mode::view);
    expectParking("one row above", 3500);
    ids.erase(ids.begin() + 30, ids.begin() + 40);
    p.update(ids, TranscriptParking::Mode::view);
    for (int i = 9; i < 19; ++i) EXPECT_FALSE(p.parked().contains("r" + std::to_string(i))) << "gone rows are not parked";
    expectParking("rows gone from the middle", 1000);
}

TEST(TranscriptParking, ViewModeParksFarRowsOnTheSecondPassWithTheSameHeight) {
    TranscriptParking p;
    p.viewportHeight = 100;
    const auto ids = parkingRows(30);
    for (const auto& id : ids) p.measured(id, 50);
    p.update(ids, TranscriptParking::Mode::view);
    EXPECT_FALSE(p.scrolled(10)); // under half a viewport
    EXPECT_FALSE(p.scrolled(60)); // first pass: heights not seen before
    EXPECT_TRUE(p.parked().empty());
    EXPECT_TRUE(p.scrolled(0));  // second pass parks rows beyond 4 viewports below
    EXPECT_TRUE(p.parked().contains("r29"));
    EXPECT_FALSE(p.parked().contains("r7"));
    // Scrolling back down brings them into the keep window: unparked and held.
    EXPECT_TRUE(p.scrolled(1300));
    EXPECT_FALSE(p.parked().contains("r27"));
    EXPECT_TRUE(p.holding().contains("r27"));
    EXPECT_TRUE(p.wereParked().contains("r27"));
    // End mode never reparks around the viewport.
    p.update(ids, TranscriptParking::Mode::end);
    EXPECT_FALSE(p.scrolled(0));
    // Reset forgets everything but who was ever parked.
    EXPECT_TRUE(p.reset());
    EXPECT_TRUE(p.heights().empty());
    EXPECT_FALSE(p.wereParked().empty());
    EXPECT_FALSE(p.reset());
}

// A far row is parked only by a pass that finds the height the pass before it found: a height
// changed in between, or learnt after a reset, waits for one more pass.
TEST(TranscriptParking, AHeightChangedBetweenPassesWaitsForTheNextPass) {
    struct Case {
        const char* what;
        std::vector<double> between; // heights measured for r29 between the two passes
        bool resets;
        bool parkedOnSecond;
    };
    const Case cases[] = {
        {"unchanged", {}, false, true},
        {"changed", {60}, false, false},
        {"changed and back", {60, 50}, false, true},
        {"same value again", {50}, false, true},
        {"reset", {}, true, false},
    };
    for (const auto& c : cases) {
        TranscriptParking p;
        p.viewportHeight = 100;
        const auto ids = parkingRows(30);
        for (const auto& id : ids) p.measured(id, 50);
        p.update(ids, TranscriptParking::Mode::view);
        EXPECT_FALSE(p.scrolled(60)) << c.what; // the first pass learns the heights
        if (c.resets) {
            p.reset();
            for (const auto& id : ids) p.measured(id, 50);
        }
        for (double h : c.between) p.measured("r29", h);
        p.scrolled(0);
        EXPECT_EQ(p.parked().contains("r29"), c.parkedOnSecond) << c.what;
        // One more pass with nothing changed parks it in every case.
        p.scrolled(60);
        EXPECT_TRUE(p.parked().contains("r29")) << c.what;
    }
}

TEST(TranscriptStack, KeepsItsHeightAcrossAShrinkUntilTheContentRefills) {
    TranscriptStack s;
    EXPECT_EQ(s.height(400, 1000, true, 3, 0), 1000);
    EXPECT_EQ(s.height(400, 1000, true, 4, 1), 1000); // a new shrink step
    EXPECT_EQ(s.height(400, 900, true, 4, 1.1), 1000);
    EXPECT_EQ(TranscriptStack::tops({500, 300, 100}, 2, 1000), (std::vector<double>{0, 500, 900}));
    EXPECT_EQ(s.height(400, 1000, true, 4, 2), 1000); // refilled: the kept height is dropped
    EXPECT_EQ(s.height(400, 1050, true, 4, 2.1), 1050);
    // Growth right after a shrink step raises the kept height; later growth drops it.
    TranscriptStack g;
    g.height(400, 1000, true, 1, 0);
    g.height(400, 1000, true, 2, 5);
    EXPECT_EQ(g.height(400, 1020, true, 2, 5.1), 1020);
    EXPECT_EQ(g.height(400, 990, true, 2, 5.15), 1020);
    TranscriptStack late;
    late.height(400, 1000, true, 1, 0);
    late.height(400, 1000, true, 2, 5);
    EXPECT_EQ(late.height(400, 1020, true, 2, 5.3), 1020);
    EXPECT_EQ(late.height(400, 990, true, 2, 5.4), 990); // nothing kept any more
    // Off: always the natural height, and everything forgotten.
    EXPECT_EQ(s.height(400, 10, false, 9, 3), 10);
    EXPECT_EQ(TranscriptStack::tops({10, 20}, 2, 100), (std::vector<double>{0, 10}));
}

TEST(TranscriptScrolling, DerivedFlags) {
    using M = TranscriptParking::Mode;
    struct Case {
        const char* name;
        TranscriptScrollState s;
        bool pinned, paces;
        M mode;
    };
    auto with = [](auto f) {
        TranscriptScrollState s;
        s.isSettling = false;
        f(s);
        return s;
    };
    const Case cases[] = {
        {"at bottom", with([](auto&) {}), true, true, M::end},
        {"settling", with([](auto& s) { s.isSettling = true; s.isAtBottom = false; }), true, false, M::view},
        {"scrolling", with([](auto& s) { s.isUserScrolling = true; }), false, true, M::view},
        {"anchored", with([](auto& s) { s.earlierAnchorId = "r"; }), false, false, M::view},
        {"building", with([](auto& s) { s.builtScreenfuls = 2; }), true, false, M::view},
        {"revealing", with([](auto& s) { s.isRevealSettling = true; }), false, false, M::view},
        {"reduce motion", with([](auto& s) { s.reduceMotion = true; }), true, false, M::view},
        {"screen reader", with([](auto& s) { s.screenReader = true; }), true, true, M::off},
        {"scrolled up", with([](auto& s) { s.isAtBottom = false; }), false, true, M::view},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.s.isPinnedToBottom(), c.pinned) << c.name;
        EXPECT_EQ(c.s.pacesSteps(), c.paces) << c.name;
        EXPECT_EQ(c.s.parkingMode(true, false), c.mode) << c.name;
    }
    auto idle = with([](auto&) {});
    EXPECT_EQ(idle.parkingMode(false, false), M::view); // no work, not stepping
    EXPECT_EQ(idle.parkingMode(false, true), M::end);
    EXPECT_FALSE(with([](auto& s) { s.reduceMotion = true; }).keepsHeight(true));
    EXPECT_TRUE(with([](auto& s) { s.isAtBottom = false; }).keepsHeight(true));
    EXPECT_FALSE(with([](auto& s) { s.isAtBottom = false; }).keepsHeight(false));
}

TEST(TranscriptScrolling, BottomTracking) {
    TranscriptScrollState s;
    const double content = 1000;
    auto spot = [&](double offset, double viewport = 500) { return ScrollSpot::of(offset, offset + viewport, content); };
    // A size change at the same offset changes nothing.
    s.isAtBottom = false;
    s.spotChanged(spot(500), spot(500, 300));
    EXPECT_FALSE(s.isAtBottom);
    // Scrolling down into the band pins.
    s.spotChanged(spot(400), spot(470));
    EXPECT_TRUE(s.isAtBottom);
    // An upward drag of a few points at the end unpins, though still inside the band.
    s.phaseChanged(ScrollPhase::interacting);
    s.spotChanged(spot(500), spot(497));
    EXPECT_FALSE(s.isAtBottom);
    // Momentum moving up does the same; moving down into the band pins again.
    s.phaseChanged(ScrollPhase::decelerating);
    s.spotChanged(spot(497), spot(499));
    EXPECT_TRUE(s.isAtBottom);
    s.spotChanged(spot(499), spot(490));
    EXPECT_FALSE(s.isAtBottom);
    // Without a drag, a move up inside the band stays pinned.
    s.phaseChanged(ScrollPhase::idle);
    s.spotChanged(spot(490), spot(480));
    EXPECT_TRUE(s.isAtBottom);
    EXPECT_FALSE(s.isUserScrolling);
}

TEST(TranscriptScrolling, TheFirstDragEndsEveryAutomaticPosition) {
    TranscriptScrollState s;
    s.isSettling = true;
    s.isRevealSettling = true;
    s.earlierAnchorId = "r";
    s.builtScreenfuls = 3;
    s.phaseChanged(ScrollPhase::decelerating);
    EXPECT_TRUE(s.isSettling);
    s.phaseChanged(ScrollPhase::interacting);
    EXPECT_FALSE(s.isSettling);
    EXPECT_FALSE(s.isRevealSettling);
    EXPECT_FALSE(s.earlierAnchorId);
    EXPECT_FALSE(s.builtScreenfuls);
    s.isNearTop = true;
    s.phaseChanged(ScrollPhase::idle);
    EXPECT_TRUE(s.loadsEarlier(true));
    EXPECT_FALSE(s.loadsEarlier(false));
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace std::chrono_literals;

TEST(WorkingRowState, FadesKeepsItsSpaceThenLeaves) {
    ManualClock clock;
    WorkingRowState row(clock);
    EXPECT_FALSE(row.keepsRow()); // created hidden: nothing, and no timers
    EXPECT_EQ(clock.pending(), 0u);
    row.setMotion(true);
    row.setShown(true);
    row.setShown(false);
    EXPECT_TRUE(row.keepsSpace());
    clock.advance(599ms);
    EXPECT_TRUE(row.keepsSpace());
    clock.advance(1ms);
    EXPECT_FALSE(row.keepsSpace());
    EXPECT_TRUE(row.keepsRow());
    clock.advance(253ms);
    EXPECT_FALSE(row.keepsRow());
    // Work that resumes within the time never gives the space up.
    row.setShown(true);
    row.setShown(false);
    clock.advance(300ms);
    row.setShown(true);
    clock.advance(2s);
    EXPECT_TRUE(row.keepsSpace());
    // Without motion the space goes at once, the row 0.253 s later.
    row.setMotion(false);
    row.setShown(false);
    EXPECT_FALSE(row.keepsSpace());
    EXPECT_TRUE(row.keepsRow());
    clock.advance(253ms);
    EXPECT_FALSE(row.keepsRow());
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace std::chrono_literals;

TEST(CopyFeedback, CopiedShowsForOneAndAHalfSecondsAfterTheLatestClick) {
    ManualClock clock;
    CopyFeedback copy(clock);
    EXPECT_EQ(copy.symbol(), "doc.on.doc");
    EXPECT_EQ(copy.label(), "Copy");
    copy.copied();
    EXPECT_TRUE(copy.isCopied());
    EXPECT_EQ(copy.label(), "Copied");
    EXPECT_EQ(copy.symbol(), "checkmark");
    clock.advance(1000ms);
    copy.copied(); // a second click a second later
    clock.advance(600ms);
    EXPECT_TRUE(copy.isCopied()); // no flicker 1.5 s after the first
    clock.advance(899ms);
    EXPECT_TRUE(copy.isCopied());
    clock.advance(1ms);
    EXPECT_FALSE(copy.isCopied());
    EXPECT_EQ(copy.symbol(), "doc.on.doc");
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// A transcript view as parking sees it: rows standing one under the other below what the view
// puts above them, at their own heights once built and at an estimate while an earlier page's
// rows are being built, parked rows at their stored heights; the viewport stays on the row at its
// top while heights above it change, as the view's row stack keeps it.
struct ParkedView {
    TranscriptParking p;
    std::vector<std::string> ids;
    std::unordered_map<std::string, double> truth;
    std::set<std::string> built;
    double rowsTop = 40;
    double estimate = 90;
    double top = 0;
    std::string anchor;
    double anchorOffset = 0;

    explicit ParkedView(double viewport) {
        p.viewportHeight = viewport;
        p.setRowsTop(rowsTop);
    }
    double v() const { return p.viewportHeight; }
    double heightOf(const std::string& id) const {
        if (p.parked().contains(id) || p.holding().contains(id)) return p.heights().at(id);
        return built.contains(id) ? truth.at(id) : estimate;
    }
    double yOf(const std::string& id) const {
        double y = rowsTop;
        for (const auto& r : ids) {
            if (r == id) return y;
            y += heightOf(r);
        }
        return y;
    }
    double contentHeight() const { return yOf(""); }
    void keepAnchor() {
        std::string at;
        double y = rowsTop;
        for (const auto& r : ids) {
            if (y + heightOf(r) > top) {
                at = r;
                break;
            }
            y += heightOf(r);
        }
        anchor = at;
        anchorOffset = top - y;
    }
    void scrollTo(double y) {
        top = std::clamp(y, 0.0, std::max(0.0, contentHeight() - v()));
        p.scrolled(top);
        keepAnchor();
    }
    // One frame: the rows not parked are built (and held rows keep their stored height) and tell
    // their heights; the viewport follows its row.
    void frame() {
        for (const auto& id : ids) {
            if (p.parked().contains(id)) continue;
            built.insert(id);
            p.measured(id, truth.at(id));
        }
        if (!anchor.empty()) {
            const double y = yOf(anchor) + anchorOffset;
            if (y != top) {
                top = y;
                p.scrolled(top);
            }
        }
    }
    // What the model does once the scroll settles: judged again, held rows released after their
    // delay, until nothing moves.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            frame();
            const bool moved = p.settle();
            const bool released = p.releaseHeld();
            frame();
            if (!moved && !released && !p.isSettleDue()) break;
        }
    }
    void addRows(int n, const std::string& prefix, bool before) {
        std::vector<std::string> fresh;
        for (int i = 0; i < n; ++i) {
            const auto id = prefix + std::to_string(i);
            fresh.push_back(id);
            truth[id] = 40 + (i * 37) % 160;
            // What the model tells of an earlier page's rows: the view stands them at it.
            if (before) p.estimated(id, estimate);
        }
        ids.insert(before ? ids.begin() : ids.end(), fresh.begin(), fresh.end());
        p.update(ids, TranscriptParking::Mode::view);
    }
    // 150 rows, read from the end up by wheel steps, as a reader gets to the middle: rows far off
    // are parked.
    void readUpFromTheEnd(int steps) {
        addRows(150, "r", false);
        frame();
        scrollTo(contentHeight());
        settle();
        for (int i = 0; i < steps; ++i) {
            scrollTo(top - 100);
            frame();
        }
    }
    // Parked rows that stand in the viewport itself, where the rows truly stand.
    std::string parkedInViewport() const {
        std::string out;
        double y = rowsTop;
        for (const auto& id : ids) {
            const double h = heightOf(id);
            if (p.parked().contains(id) && y + h > top && y < top + v()) out += id + " at " + std::to_string(int(y - top)) + "\n";
            y += h;
        }
        return out;
    }
    // Parked rows that touch the keep window where the rows truly stand.
    std::string parkedInWindow() const {
        std::string out;
        double y = rowsTop;
        for (const auto& id : ids) {
            const double h = heightOf(id);
            if (p.parked().contains(id) && y + h >= top - v() && y <= top + 2 * v())
                out += id + " at " + std::to_string(int(y - top)) + "\n";
            y += h;
        }
        return out;
    }
};

// Whatever the scroll did (wheel steps at any pace, a drag, a jump, a reveal, a resize, an
// earlier page coming in above), once it settles no parked row touches the window of one
// viewport above to two below the top.
TEST(TranscriptParking, NoParkedRowTouchesTheKeepWindowOnceAScrollSettles) {
    struct Gesture {
        const char* what;
        std::function<void(ParkedView&)> run;
    };
    auto wheel = [](double step, int steps, bool framesBetween) {
        return [=](ParkedView& s) {
            for (int i = 0; i < steps; ++i) {
                s.scrollTo(s.top + step);
                if (framesBetween) s.frame();
            }
        };
    };
    auto pageAbove = [](ParkedView& s, const std::string& page) {
        // Up to the top, where an earlier page goes in: the viewport moves down by the page's
        // estimated height at once, and by what its rows differ from it as they are built.
        s.scrollTo(0);
        s.frame();
        s.addRows(30, page, true);
        s.scrollTo(s.top + 30 * s.estimate);
    };
    const std::vector<Gesture> gestures = {
        {"fast wheel burst up", wheel(-120, 25, false)},
        {"slow wheel steps up", wheel(-80, 40, true)},
        {"single steps up", wheel(-40, 20, true)},
        {"fast wheel burst down", wheel(150, 20, false)},
        {"a drag of three screens up", [](ParkedView& s) { s.scrollTo(s.top - 3 * s.v()); }},
        {"jump to the latest", [](ParkedView& s) { s.scrollTo(s.contentHeight()); }},
        {"a reveal far above", [](ParkedView& s) { s.scrollTo(s.yOf(s.ids[10])); }},
        {"taller window", [](ParkedView& s) { s.p.viewportHeight *= 2.2; s.scrollTo(s.top); }},
        {"shorter window", [](ParkedView& s) { s.p.viewportHeight *= 0.5; s.scrollTo(s.top); }},
        {"an earlier page above", [&](ParkedView& s) { pageAbove(s, "e"); }},
        {"an earlier page, then wheel steps down", [&](ParkedView& s) {
             pageAbove(s, "e");
             wheel(60, 10, true)(s);
         }},
        {"two earlier pages", [&](ParkedView& s) {
             pageAbove(s, "e");
             s.settle();
             pageAbove(s, "f");
             s.p.setRowsTop(16);
             s.rowsTop = 16;
         }},
    };
    for (const auto& g : gestures) {
        ParkedView s(500);
        s.readUpFromTheEnd(60);
        s.settle();
        ASSERT_FALSE(s.p.parked().empty()) << g.what;
        ASSERT_EQ(s.parkedInWindow(), "") << g.what << " (before)";
        g.run(s);
        s.settle();
        EXPECT_EQ(s.parkedInWindow(), "") << g.what;
        EXPECT_FALSE(s.p.isSettleDue()) << g.what;
    }
}

// An earlier page coming in while the reader reads near the top moves the viewport by the
// page's estimate before any of its rows is built: at that moment, at every frame while the
// page's rows are built, and at every wheel step after, no row in the viewport is parked.
TEST(TranscriptParking, NoRowInTheViewportIsParkedAtAnyMomentOfAnEarlierPage) {
    for (const int pages : {1, 2}) {
        SCOPED_TRACE(pages);
        ParkedView s(500);
        s.readUpFromTheEnd(80);
        ASSERT_FALSE(s.p.parked().empty());
        for (int page = 0; page < pages; ++page) {
            const std::string prefix = page == 0 ? "e" : "f";
            s.scrollTo(0);
            s.frame();
            ASSERT_EQ(s.parkedInViewport(), "") << "at the top";
            s.addRows(60, prefix, true);
            s.scrollTo(s.top + 60 * s.estimate);
            EXPECT_EQ(s.parkedInViewport(), "") << "as the page came in";
            for (int f = 0; f < 4; ++f) {
                s.frame();
                EXPECT_EQ(s.parkedInViewport(), "") << "frame " << f;
            }
            for (int i = 0; i < 12; ++i) {
                s.scrollTo(s.top + 60);
                EXPECT_EQ(s.parkedInViewport(), "") << "wheel step " << i;
                s.frame();
            }
        }
        s.settle();
        EXPECT_EQ(s.parkedInWindow(), "");
    }
}

// Read back from the end to just below the first row, where an earlier page comes in and the
// view then holds the first row at its top in one move: the rows above, parked while far, are
// built before that move, so the frame it comes in shows them.
TEST(TranscriptParking, NearTheFirstRowEveryRowAboveTheViewportIsBuiltForTheEarlierPage) {
    ParkedView s(500);
    s.readUpFromTheEnd(10);
    ASSERT_FALSE(s.p.parked().empty());
    while (s.top > s.rowsTop + 550) {
        s.scrollTo(s.top - 100);
        s.frame();
    }
    std::string parkedAbove;
    double y = s.rowsTop;
    for (const auto& id : s.ids) {
        if (y >= s.top) break;
        if (s.p.parked().contains(id)) parkedAbove += id + " ";
        y += s.heightOf(id);
    }
    EXPECT_EQ(parkedAbove, "") << "at " << s.top - s.rowsTop << " below the first row";
}

// While an earlier page's rows take their heights above the viewport, the rows far above wait
// and the rows far below still park (pages read back one after another each came inside the
// last one's hold, and every row read back stayed built); while the page is laid out nothing
// parks. Let go, the rows held are judged again at once.
TEST(TranscriptParking, AHoldKeepsRowsBuiltOnlyWhereThePageMovesThem) {
    using Hold = TranscriptParking::Hold;
    struct Case {
        Hold hold;
        bool parksAbove, parksBelow;
    };
    for (const auto& c : {Case{Hold::none, true, true}, Case{Hold::above, false, true}, Case{Hold::all, false, false}}) {
        SCOPED_TRACE(int(c.hold));
        TranscriptParking p;
        const auto ids = parkingRows(100);
        p.viewportHeight = 300;
        p.update(ids, TranscriptParking::Mode::view);
        for (const auto& id : ids) p.measured(id, 100);
        p.hold(c.hold);
        // Judged twice with the same heights, as parking asks.
        p.scrolled(5000);
        p.scrolled(5200);
        EXPECT_EQ(p.parked().contains("r0"), c.parksAbove);
        EXPECT_EQ(p.parked().contains("r99"), c.parksBelow);
        for (const char* near : {"r45", "r52", "r60"}) EXPECT_FALSE(p.parked().contains(near)) << near;
        p.hold(Hold::none);
        EXPECT_TRUE(p.isSettleDue() || c.hold == Hold::none);
        p.settle();
        EXPECT_TRUE(p.parked().contains("r0"));
        EXPECT_TRUE(p.parked().contains("r99"));
    }
}

}} // namespace MG_UNITY_ID

} // namespace mgkit
