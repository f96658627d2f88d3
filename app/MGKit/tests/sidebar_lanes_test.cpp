// State icons and their cycling stacks, and the lane drag's reorder of the status blocks.
#include <gtest/gtest.h>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/StateIcon.hpp"
#include "MGKit/Records/StateIconLane.hpp"
#include "MGKit/Sidebar/SidebarLaneReorder.hpp"
#include "sidebar_support.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using S = WorkspaceStatus;
using I = StateIcon;

// One row per icon, checked against each lookup function, so a new icon needs a row here to be
// covered.
TEST(StateIcons, SymbolsColoursAndAnimationsPerIcon) {
    struct Case {
        I icon;
        // The name used by stateIconNamed, the plain symbol, and the symbol used for lanes. The
        // last two differ only for doing, review and done.
        const char *raw, *symbol, *lane;
        PaletteColor color, strong;
        std::optional<StateAnimation> animation;
        // Monitoring belongs to Doing as well, so two icons lead to one lane. The icons without a
        // lane, such as needsInput or failed, give nullopt.
        std::optional<S> inLane;
    } cases[] = {
        {I::doing, "doing", "hammer.fill", "hammer.circle.fill", PaletteColor::yellow, PaletteColor::yellowStrong, StateAnimation::tap, S::Doing},
        {I::monitoring, "monitoring", "waveform.path.ecg", "waveform.path.ecg", PaletteColor::yellow, PaletteColor::yellowStrong, StateAnimation::trace, S::Doing},
        {I::needsInput, "needsInput", "hand.raised.fill", "hand.raised.fill", PaletteColor::orange, PaletteColor::orange, StateAnimation::wave, std::nullopt},
        {I::review, "review", "magnifyingglass", "magnifyingglass.circle.fill", PaletteColor::blue, PaletteColor::blueStrong, std::nullopt, S::Review},
        {I::done, "done", "checkmark", "checkmark.circle.fill", PaletteColor::green, PaletteColor::greenStrong, std::nullopt, S::Done},
        {I::failed, "failed", "xmark", "xmark", PaletteColor::red, PaletteColor::red, std::nullopt, std::nullopt},
        {I::merged, "merged", "arrow.triangle.pull", "arrow.triangle.pull", PaletteColor::purple, PaletteColor::purple, std::nullopt, std::nullopt},
        {I::removed, "removed", "xmark.bin.fill", "xmark.bin.fill", PaletteColor::gray, PaletteColor::gray, std::nullopt, std::nullopt},
        {I::idle, "idle", "moon.fill", "moon.fill", PaletteColor::secondary, PaletteColor::secondary, std::nullopt, std::nullopt},
        {I::sleeping, "sleeping", "moon.zzz.fill", "moon.zzz.fill", PaletteColor::secondary, PaletteColor::secondary, std::nullopt, std::nullopt},
        {I::orchestrator, "orchestrator", "crown.fill", "crown.fill", PaletteColor::amber, PaletteColor::amber, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.icon), c.raw);
        EXPECT_EQ(stateIconNamed(c.raw), c.icon);
        EXPECT_EQ(symbol(c.icon), c.symbol);
        EXPECT_EQ(laneSymbol(c.icon), c.lane);
        EXPECT_EQ(color(c.icon), c.color);
        EXPECT_EQ(strongColor(c.icon), c.strong);
        EXPECT_EQ(animation(c.icon), c.animation);
        EXPECT_EQ(lane(c.icon), c.inLane) << c.raw;
    }
    // These constants repeat palette choices made per icon; the checks keep the two from drifting
    // apart.
    EXPECT_EQ(mergedColor, color(I::merged));
    EXPECT_EQ(removedColor, color(I::removed));
    EXPECT_EQ(orchestratorColor, color(I::orchestrator));
    // Names are matched with their case: "doing" is an icon, "Doing" is not.
    EXPECT_FALSE(stateIconNamed("Doing"));
    EXPECT_EQ(rgb(PaletteColor::yellowStrong, false), 0xE0A500u);
    EXPECT_EQ(rgb(PaletteColor::yellowStrong, true), 0xFFD60Au);
    EXPECT_EQ(rgb(PaletteColor::gray, true), 0x98989Du);
    // The flag picks between two numbers for a palette colour, but secondary has no number of its
    // own, so callers must handle an empty result.
    EXPECT_FALSE(rgb(PaletteColor::secondary, false));
}

TEST(StateIcons, StacksKeepUrgencyOrderAndCycleWithTheClock) {
    // Given out of order and with done twice: the stack drops the repeat and sorts by urgency,
    // whatever order it was built in.
    const StateStack stack{I::done, I::needsInput, I::done, I::doing};
    EXPECT_EQ(stack.icons(), (std::vector<I>{I::needsInput, I::doing, I::done}));
    EXPECT_TRUE(stack.cycles());
    EXPECT_EQ(stack.label(), "Needs input, Working, Done");
    // Clock times are milliseconds counted from cycleStartMs, so the cases can be written as
    // seconds around that start.
    const auto at = [](double seconds) {
        return StateStack::cycleStartMs + static_cast<std::int64_t>(seconds * 1000);
    };
    // Each icon has its turn by 4 seconds, and at 5 the round starts again. Times before the start
    // must also give a valid icon: -1 still shows the first, and -2 wraps round to the last.
    struct Case {
        double seconds;
        I shown;
    } cases[] = {{1, I::needsInput}, {2, I::doing}, {4, I::done}, {5, I::needsInput}, {-1, I::needsInput}, {-2, I::done}};
    for (const auto& c : cases) EXPECT_EQ(stack.shown(at(c.seconds)), c.shown) << c.seconds;
    EXPECT_EQ(StateStack{I::review}.shown(at(12345)), I::review);
    // Idle means exactly the one icon idle: a stack that also holds sleeping does not count, nor
    // does an empty one.
    EXPECT_FALSE((StateStack{I::idle, I::sleeping}).isIdle());
    EXPECT_FALSE(StateStack{}.isIdle());
    EXPECT_TRUE(StateStack{I::idle}.isIdle());
}

// Status, top and height of each block. They lie 10 apart, as the spacing given to the reorder
// says: 0 to 100, 110 to 160, 170 to 250.
std::vector<SidebarLaneReorder::Block> threeBlocks() {
    return {{S::Doing, 0, 100}, {S::Review, 110, 50}, {S::Done, 170, 80}};
}

// The table drags Review, the middle block. At -60 its top stands at 50, the middle of Doing, and
// the two change places; at -59 it stands at 51 and nothing moves.
TEST(SidebarLaneReorder, DragClampsOrdersAndKeepsTheBlockUnderThePointer) {
    SidebarLaneReorder r(S::Review, threeBlocks(), 10);
    EXPECT_EQ(r.order(), (std::vector<S>{S::Doing, S::Review, S::Done}));
    struct Case {
        double by, translation;
        std::vector<S> order;
        std::optional<S> target;
        // The distance from the block's place in the new order to where it is drawn. At -60
        // Review's new place is 0 and it is drawn at 50, so the lift is 50. Dragged by 500 it
        // stops at 90, with its top at 200; Done now fills 110 to 190, so Review's new place is
        // also 200 and the lift is 0.
        double lift;
    } cases[] = {
        {-60, -60, {S::Review, S::Doing, S::Done}, S::Doing, 50},
        {-59, -59, {S::Doing, S::Review, S::Done}, std::nullopt, -59},
        {-500, -110, {S::Review, S::Doing, S::Done}, S::Doing, 0},
        {500, 90, {S::Doing, S::Done, S::Review}, S::Done, 0},
        {0, 0, {S::Doing, S::Review, S::Done}, std::nullopt, 0},
    };
    // One reorder serves all the cases: drag takes the whole distance from the start and not a
    // step, so -59 after -60 means -59.
    for (const auto& c : cases) {
        r.drag(c.by);
        EXPECT_EQ(r.translation(), c.translation) << c.by;
        EXPECT_EQ(r.order(), c.order) << c.by;
        EXPECT_EQ(r.target(), c.target) << c.by;
        EXPECT_DOUBLE_EQ(r.liftOffset(), c.lift) << c.by;
    }
    // The first block has no room above it, so an upward drag is held at 0.
    SidebarLaneReorder top(S::Doing, threeBlocks(), 10);
    top.drag(-40);
    EXPECT_EQ(top.translation(), 0);
    r.drag(-60);
    // Dropping puts the block into its new place, so the lift goes from 50 to 0, while the target
    // stays readable for whoever carries out the move.
    r.drop();
    EXPECT_EQ(r.liftOffset(), 0);
    EXPECT_EQ(r.target(), S::Doing);
    EXPECT_TRUE(r.isDropped());
}

TEST(SidebarLaneReorder, LinesMoveWholeLaneBlocksAndLeaveTheRestInPlace) {
    // A group above the lanes, the three lanes with their items, and a group below.
    SidebarGroup above{"above", GroupKey::tag, "x", "x", {}, {}, {}, false, {}, {}, {}, {}};
    // The groups above and below have the key tag and not status, so the reorder has to leave them
    // where they are.
    std::vector<SidebarNode> nodes;
    nodes.push_back(SidebarNode{above});
    const auto lanes = SidebarBuilder::build({It("h", "a").status(S::Doing), It("h", "b").status(S::Review),
                                              It("h", "c").status(S::Done), It("h", "d").status(S::Done)},
                                             levels({{GroupKey::status, GroupOrder::natural}}), standardLanes, {});
    nodes.insert(nodes.end(), lanes.begin(), lanes.end());
    SidebarGroup below = above;
    below.id = "below";
    nodes.push_back(SidebarNode{below});
    const auto lines = SidebarLayout::lines(nodes, {});
    SidebarLaneReorder r(S::Done, threeBlocks(), 10);
    // Done starts at 170, so this brings it to the very top. The assertion after it ends the test
    // if the order is wrong, since the lines below depend on it.
    r.drag(-170);
    ASSERT_EQ(r.order(), (std::vector<S>{S::Done, S::Doing, S::Review}));
    std::vector<std::string> ids;
    for (const auto& l : r.lines(lines)) ids.push_back(l.id);
    // A block is the lane's heading with its items: c and d travel with Done and keep their order.
    EXPECT_EQ(ids, (std::vector<std::string>{"group:above", "group:status=done", "item:h/c", "item:h/d",
                                             "group:status=doing", "item:h/a", "group:status=review", "item:h/b",
                                             "group:below"}));
}

// The usual move sends one number, the target's minus one: c before b (10) becomes 9. With b at 1
// that would give 0, which a already has, so the list is numbered anew in steps of 10.
TEST(WorkspaceOrder, AMoveLandsJustBeforeItsTargetAndRenumbersOnlyWhenOrdersWouldTie) {
    using Orders = std::vector<std::pair<std::string, std::int64_t>>;
    struct Case {
        Orders orders;
        std::string moved, before;
        // Only changed numbers are sent: after renumbering a 0, c 10, b 20, a is left out because
        // it had 0 already. Moving an item before itself or before an unknown one sends nothing.
        Orders sent;
    } cases[] = {
        {{{"a", 0}, {"b", 10}, {"c", 20}}, "c", "b", {{"c", 9}}},           // a free number
        {{{"a", 0}, {"b", 1}, {"c", 2}}, "c", "b", {{"c", 10}, {"b", 20}}}, // a tie: renumbered
        {{{"a", 5}, {"b", 5}, {"c", 5}}, "a", "c", {{"b", 0}, {"a", 10}, {"c", 20}}},
        {{{"a", 0}, {"b", 10}}, "b", "a", {{"b", -1}}},                   // before the first
        {{{"a", 0}, {"b", 10}}, "b", "b", {}},
        {{{"a", 0}}, "a", "gone", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(manualOrderMoves(c.orders, c.moved, c.before), c.sent) << c.moved << " before " << c.before;
}

} } // namespace
} // namespace mgkit::testing
