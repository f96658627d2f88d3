// The sidebar definition editor's operations: adding, removing, replacing and moving levels,
// and showing or hiding lanes.
#include <gtest/gtest.h>

#include "MGKit/Sidebar/SidebarDefinition.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using K = GroupKey;
using S = mg_proto::domain::WorkspaceStatus;

// Reduces the levels to their keys, so that order can be compared without knowing the level ids.
std::vector<K> keys(const SidebarDefinition& d) {
    std::vector<K> out;
    for (const auto& l : d.levels) out.push_back(l.key);
    return out;
}

// The standard definition already uses status, host, folder and project, which leaves activity and
// then tag. A new level goes at the end.
TEST(SidebarDefinitionEdits, AddLevelTakesTheFirstUnusedKey) {
    auto d = SidebarDefinition::standard();
    d.addLevel();
    EXPECT_EQ(keys(d).back(), K::activity);
    EXPECT_EQ(d.levels.back().order, GroupOrder::natural);
    d.addLevel();
    EXPECT_EQ(keys(d).back(), K::tag);
    d.addLevel(); // every key in use: another tag level
    EXPECT_EQ(keys(d), (std::vector<K>{K::status, K::host, K::folder, K::project, K::activity, K::tag, K::tag}));
    // Two levels may share a key, so only the id tells them apart when one is edited or removed.
    EXPECT_NE(d.levels[5].id, d.levels[6].id);

    SidebarDefinition empty;
    for (int i = 0; i < 3; ++i) empty.addLevel();
    EXPECT_EQ(keys(empty), (std::vector<K>{K::status, K::host, K::folder}));
}

TEST(SidebarDefinitionEdits, LevelsAreAddressedById) {
    auto d = SidebarDefinition::standard();
    // Copies, not references: the moves below put other levels at these positions, and the ids
    // have to go on naming the same levels.
    const auto first = d.levels[0].id, last = d.levels[3].id;
    struct Case {
        std::string id;
        int offset;
        // The target index has to exist. From index 0 of four levels an offset of 3 reaches the
        // last and 4 is past it; an unknown id cannot move even by 0.
        bool can;
    } cases[] = {{first, -1, false}, {first, 1, true}, {first, 3, true}, {first, 4, false},
                 {last, -3, true},   {last, 1, false}, {"nobody", 0, false}};
    for (const auto& c : cases) EXPECT_EQ(d.canMoveLevel(c.id, c.offset), c.can) << c.id << " by " << c.offset;

    d.moveLevel(first, 2); // swaps with the third; the second stays
    EXPECT_EQ(keys(d), (std::vector<K>{K::folder, K::host, K::status, K::project}));
    d.moveLevel(first, 5); // not possible: nothing changes
    EXPECT_EQ(keys(d), (std::vector<K>{K::folder, K::host, K::status, K::project}));

    // A copy keeps its level's id, which is how replaceLevel finds the place. After the move,
    // index 0 holds the folder level.
    auto replaced = d.levels[0];
    replaced.key = K::tag;
    replaced.order = GroupOrder::recent;
    d.replaceLevel(replaced);
    EXPECT_EQ(d.levels[0], replaced);
    // A freshly made level has an id that the definition does not hold, so nothing is replaced and
    // nothing is added.
    d.replaceLevel(GroupLevel::make(K::activity, GroupOrder::name)); // unknown id
    EXPECT_EQ(keys(d), (std::vector<K>{K::tag, K::host, K::status, K::project}));

    // The id still finds the project level, and removing an unknown id changes nothing.
    d.removeLevel(last);
    d.removeLevel("nobody");
    EXPECT_EQ(keys(d), (std::vector<K>{K::tag, K::host, K::status}));
    EXPECT_TRUE(SidebarDefinition::tryDecode(d.encode()));
}

TEST(SidebarDefinitionEdits, ShowingAndHidingLanes) {
    SidebarDefinition d;
    d.setShows(S::Done, false);
    // Hiding a lane twice must leave one entry, so that showing it once brings it back.
    d.setShows(S::Done, false);
    EXPECT_EQ(d.filter.hiddenStatuses, std::vector<S>{S::Done});
    EXPECT_FALSE(d.shows(S::Done));
    EXPECT_TRUE(d.shows(S::Review));
    d.setShows(S::Done, true);
    EXPECT_TRUE(d.shows(S::Done));
    EXPECT_TRUE(d.filter.hiddenStatuses.empty());
    EXPECT_EQ(title(GroupOrder::recent), "Recent activity");
    EXPECT_EQ(title(ItemOrder::name), "Branch name");
    EXPECT_EQ(title(K::folder), "Folders");
}

} } // namespace
} // namespace mgkit::testing
