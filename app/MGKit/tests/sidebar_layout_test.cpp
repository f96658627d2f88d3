// Flattening the sidebar tree into lines: guides, stems, blocks, narrow steps, gaps and line
// ids, over small hand-made trees; and the offsets the indent scale gives.
#include "sidebar_support.hpp"
#include "MGKit/Sidebar/SidebarIndentScale.hpp"
#include "MGKit/Sidebar/SidebarMetrics.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using K = GroupKey;

// The fixture sets id, key and value independently and checks nothing, so a caller has to spell
// nested ids such as "project=h/p/status=doing" in full; the expected rows repeat them word for
// word.
SidebarNode group(std::string id, K key, std::string value, std::vector<SidebarNode> children = {}) {
    SidebarGroup g;
    g.id = std::move(id);
    g.key = key;
    g.value = std::move(value);
    // The title is made from g.value because value has already been moved from; reading the
    // parameter here would give an unspecified string.
    g.title = QString::fromStdString(g.value);
    g.children = std::move(children);
    return SidebarNode{std::move(g)};
}

// The conversion copies the item out of the fixture, so one It can be placed in several trees or
// changed afterwards without touching nodes already made.
SidebarNode node(const It& i) { return SidebarNode{SidebarItem(i)}; }

// One line as text: id, depth, guide ([flags] and L when last), stem, narrow steps, the block
// (id:lane, block depth, block narrow steps, start, end) and the gap.
std::string row(const SidebarLine& l) {
    // The gap's numeric value is the index here, so the names must stay in the order of the
    // enumerators; a new kind without a name would read past the end.
    static const char* gaps[] = {"none", "lane", "group", "hostGroup", "block"};
    auto out = l.id + " d" + std::to_string(l.depth);
    // A line without a guide prints no "t" at all, while "t[]" is a guide with no ancestor flags.
    // The two must stay distinct, since rows under a guide-less row rely on the second form.
    if (l.tree) {
        out += " t[";
        for (bool a : l.tree->ancestors) out += a ? "1" : "0";
        out += l.tree->isLast ? "]L" : "]";
    }
    if (l.hasStem) out += " stem";
    out += " n" + std::to_string(l.narrowSteps);
    // Lane, block depth and block narrow steps are printed only along with a block id, so a line
    // outside every block stays as short as "item:h/w1 d0 n0 none". A block that is no status
    // lane, such as a tag group, has an id but no lane.
    if (l.blockId) {
        out += " [" + *l.blockId;
        if (l.lane) out += ":" + std::string(mg_proto::json::enum_text(*l.lane));
        out += " bd" + std::to_string(l.blockDepth) + " bn" + std::to_string(l.blockNarrowSteps);
        if (l.isBlockStart) out += " start";
        if (l.isBlockEnd) out += " end";
        out += "]";
    }
    return out + " " + gaps[static_cast<int>(l.gap)];
}

// The lines keep the order of the layout, so comparing two vectors checks the order and the number
// of rows as well as their text.
std::vector<std::string> rows(const std::vector<SidebarNode>& nodes, const std::set<std::string>& collapsed = {}) {
    std::vector<std::string> out;
    for (const auto& l : SidebarLayout::lines(nodes, collapsed)) out.push_back(row(l));
    return out;
}

using Rows = std::vector<std::string>;

// Each case compares the whole text of all rows, so a changed field shows up even where the case
// is about something else. In the nested lane case the project is depth 0 without a block, and its
// lane is depth 1 with bd1 bn1. The lane itself reads n0 because narrow steps count from the
// block's start, and its item reads n1. A folded item is named in the collapsed set with the
// prefix "tree:", a folded group by its bare id.
TEST(SidebarLayout, LinesOfSmallTrees) {
    struct Case {
        const char* name;
        std::vector<SidebarNode> nodes;
        std::set<std::string> collapsed;
        Rows expected;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"a status lane with two items",
         {group("status=review", K::status, "review", {node(It("h", "w1")), node(It("h", "w2"))})},
         {},
         {"group:status=review d0 n0 [status=review:review bd0 bn0 start] block",
          "item:h/w1 d1 n1 [status=review:review bd0 bn0] lane",
          "item:h/w2 d1 n1 [status=review:review bd0 bn0 end] none"}},
        {"a top-level group holding lanes starts no block; each lane does",
         {group("project=h/p", K::project, "h/p",
                {group("project=h/p/status=doing", K::status, "doing", {node(It("h", "w1"))}),
                 group("project=h/p/status=done", K::status, "done", {node(It("h", "w2"))})})},
         {},
         {"group:project=h/p d0 n0 none",
          "group:project=h/p/status=doing d1 n0 [project=h/p/status=doing:doing bd1 bn1 start] block",
          "item:h/w1 d2 n1 [project=h/p/status=doing:doing bd1 bn1 end] lane",
          "group:project=h/p/status=done d1 n0 [project=h/p/status=done:done bd1 bn1 start] block",
          "item:h/w2 d2 n1 [project=h/p/status=done:done bd1 bn1 end] lane"}},
        {"chats under an item in a lane get guides without ancestor flags",
         {group("status=doing", K::status, "doing", {node(It("h", "w1").chat("c1").chat("c2"))})},
         {},
         {"group:status=doing d0 n0 [status=doing:doing bd0 bn0 start] block",
          "item:h/w1 d1 stem n1 [status=doing:doing bd0 bn0] lane",
          "chat:h/c1 d2 t[] n1 [status=doing:doing bd0 bn0] none",
          "chat:h/c2 d2 t[]L n1 [status=doing:doing bd0 bn0 end] none"}},
        {"a collapsed lane is a block of one line",
         {group("status=doing", K::status, "doing", {node(It("h", "w1"))}),
          group("tag=x", K::tag, "x", {node(It("h", "w2"))})},
         {"status=doing", "tag=x"},
         {"group:status=doing d0 n0 [status=doing:doing bd0 bn0 start end] block",
          "group:tag=x d0 n0 [tag=x bd0 bn0 start end] block"}},
        {"rows under a guide-less row: no flags, then one flag each",
         {node(It("h", "w1").subagent("s0").chat("c1").chat("c2"))},
         {},
         {"item:h/w1 d0 stem n0 none", "subagent:h/s0 d1 t[] n0 none", "chat:h/c1 d1 t[] n0 none",
          "chat:h/c2 d1 t[]L n0 none"}},
        {"a folded item shows no rows below it",
         {node(It("h", "w1").subagent("s0").chat("c1"))},
         {"tree:h/w1"},
         {"item:h/w1 d0 n0 none"}},
        {"inside a lane: host groups are flat, others get guides; gaps between groups",
         {group("status=doing", K::status, "doing",
                {group("status=doing/host=a", K::host, "a", {node(It("a", "w1"))}),
                 group("status=doing/host=b", K::host, "b",
                       {group("status=doing/host=b/project=b/p", K::project, "b/p", {node(It("b", "w2"))}),
                        group("status=doing/host=b/project=b/q", K::project, "b/q", {node(It("b", "w3"))})})})},
         {},
         {"group:status=doing d0 n0 [status=doing:doing bd0 bn0 start] block",
          "group:status=doing/host=a d1 n1 [status=doing:doing bd0 bn0] lane",
          "item:a/w1 d2 n2 [status=doing:doing bd0 bn0] none",
          "group:status=doing/host=b d1 n1 [status=doing:doing bd0 bn0] hostGroup",
          "group:status=doing/host=b/project=b/p d2 stem n2 [status=doing:doing bd0 bn0] none",
          "item:b/w2 d3 t[]L n2 [status=doing:doing bd0 bn0] none",
          "group:status=doing/host=b/project=b/q d2 stem n2 [status=doing:doing bd0 bn0] group",
          "item:b/w3 d3 t[]L n2 [status=doing:doing bd0 bn0 end] none"}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case name
    // tells which tree it was.
    for (const auto& c : cases) EXPECT_EQ(rows(c.nodes, c.collapsed), c.expected) << c.name;
}

// A flag says whether the guide of a level further up goes on below this row. An unguided item at
// depth 0 adds no flag, so a row at depth 2 has one flag and not two.
TEST(SidebarLayout, GuidesCarryOneFlagPerGuidedLevel) {
    // A chat with a sibling below keeps its guide running past its own rows.
    auto w = It("h", "w1").chat("c1").chat("c2");
    // The third value repeats the id of the chat that holds the subagent. Subagents are laid out
    // before panels, so the panel closes the chat's rows and carries the L.
    w.item.chats[0].subagents = {{"h", "w1", "c1", "s1", "sub"}};
    w.item.chats[0].panels = {{"h", "w1", "x1", "panel", std::nullopt}};
    EXPECT_EQ(rows({node(w)}), (Rows{"item:h/w1 d0 stem n0 none", "chat:h/c1 d1 t[] stem n0 none",
                                     "subagent:h/s1 d2 t[1] n0 none", "panel:h/x1 d2 t[1]L n0 none",
                                     "chat:h/c2 d1 t[]L n0 none"}));
    auto last = It("h", "w1").chat("c1");
    last.item.chats[0].panels = {{"h", "w1", "x1", "panel", std::nullopt}};
    // Row 2 is the panel, after the item and its chat. With no second chat below, the chat's guide
    // stops, and the flag turns from 1 to 0.
    EXPECT_EQ(rows({node(last)})[2], "panel:h/x1 d2 t[0]L n0 none");
}

// Line ids must be unique for a line to be found by its id. The first row to reach an item keeps
// the plain id, and a later one gets a prefix with the id of the group it stands in and a "#".
TEST(SidebarLayout, RowsReachedTwiceGetDistinctIds) {
    // A workspace delegated across projects shows as a tracked copy and at its own place.
    auto a = It("h", "A", "p1");
    a.item.delegated = {It("h", "B", "p2")};
    // The mark is set by hand because the fixture does not set it; it is what tells the copy from
    // the workspace's own row below.
    a.item.delegated[0].isTracked = true;
    auto lanes = SidebarLayout::lines({group("status=doing", K::status, "doing", {node(a), node(It("h", "B", "p2"))})}, {});
    // The four lines are the lane, A, the tracked B under A and B's own row. ASSERT stops here on
    // another count, since the lines are then read by index.
    ASSERT_EQ(lanes.size(), 4u);
    EXPECT_EQ(lanes[2].id, "item:h/B");
    EXPECT_TRUE(lanes[2].item()->isTracked);
    EXPECT_EQ(lanes[3].id, "status=doing#item:h/B");

    auto top = SidebarLayout::lines({node(a), node(It("h", "B", "p2"))}, {});
    // At the top level there is no group to name, so the prefix is empty and only the "#" is left.
    EXPECT_EQ(top[2].id, "#item:h/B");

    // Three times in one place still gives three ids.
    auto thrice = SidebarLayout::lines({node(It("h", "B")), node(It("h", "B")), node(It("h", "B"))}, {});
    // A set drops duplicates, so a size of three proves the ids differ without fixing how the
    // third one is spelled.
    std::set<std::string> ids;
    for (const auto& l : thrice) ids.insert(l.id);
    EXPECT_EQ(ids.size(), 3u);
}

TEST(SidebarLayout, BlocksAndOffsets) {
    // Indexes used below: 0 is the doing lane, 1 its item, 2 and 3 the chats, 4 the tag group and
    // 5 the second item.
    const auto lines = SidebarLayout::lines(
        {group("status=doing", K::status, "doing", {node(It("h", "w1").chat("c1").chat("c2"))}),
         group("tag=x", K::tag, "x", {node(It("h", "w2"))})},
        {});
    // There is one entry for each block, in line order, however many lines it has; the tag group
    // is a block without a lane.
    EXPECT_EQ(SidebarLayout::blocks(lines),
              (std::vector<SidebarBlock>{{"status=doing", WorkspaceStatus::Doing}, {"tag=x", std::nullopt}}));
    EXPECT_TRUE(SidebarLayout::blocks({}).empty());

    // A narrow step is 10 wide and a tree level 20. A place is the narrow steps times 10 plus the
    // remaining depth times 20.
    const SidebarIndentScale scale{10, 20};
    EXPECT_EQ(scale.content(lines[1]), 10); // the item, one narrow step in
    EXPECT_EQ(scale.guide(lines[1]), scale.content(lines[1]));
    // Depth 2 with one narrow step gives 10 + 1 * 20 = 30. The guide sits one level to the left,
    // at 10; the item above has no guide, so its two offsets are equal.
    EXPECT_EQ(scale.content(lines[2]), 30); // a chat: one more tree level
    EXPECT_EQ(scale.guide(lines[2]), 10);
    EXPECT_EQ(scale.block(lines[2]), 0);
    EXPECT_EQ(lines[2].indent(), 2);
    EXPECT_EQ(lines[2].guideIndent(), 1);

    // A block deeper down starts at its first line's place.
    const auto nested = SidebarLayout::lines(
        {group("project=h/p", K::project, "h/p", {group("project=h/p/status=doing", K::status, "doing", {node(It("h", "w1"))})})},
        {});
    // The block starts one narrow step in, at 10. Content is measured from the block's start, so
    // the lane's own line is at 0 and the item at 10; adding the block offset gives the place in
    // the whole sidebar.
    EXPECT_EQ(scale.block(nested[1]), 10);
    EXPECT_EQ(scale.content(nested[1]), 0);
    EXPECT_EQ(scale.content(nested[2]), 10);
    // Three levels, one of them narrow: 10 + 2 * 20 = 50.
    EXPECT_EQ(scale.width(3, 1), 50);
}

// This ties the layout to trees from the real builder, so a change in the group ids or in the
// nesting it produces shows here too.
TEST(SidebarLayout, LaysOutWhatTheBuilderBuilds) {
    // The standard definition on one host: lanes, then folders and projects drawn with guides.
    const std::vector<SidebarItem> items{It("h", "w1", "p1").projectFolders({dir("f", "Work")}), It("h", "w2", "p2"),
                                         It("h", "w3", "p2").status(WorkspaceStatus::Done)};
    const auto nodes = SidebarBuilder::build(items, SidebarDefinition::standard().shown(1), standardLanes, allFolders);
    // The review lane is passed in but holds no item, so it gives no row. The folder and project
    // p2 are direct children of the lane and have no guide; p1 is the last row in the folder,
    // hence the 0 flag on w1.
    EXPECT_EQ(rows(nodes), (Rows{"group:status=doing d0 n0 [status=doing:doing bd0 bn0 start] block",
                                 "group:status=doing/folder=Work d1 stem n1 [status=doing:doing bd0 bn0] lane",
                                 "group:status=doing/project=h/p1 d2 t[]L stem n1 [status=doing:doing bd0 bn0] none",
                                 "item:h/w1 d3 t[0]L n1 [status=doing:doing bd0 bn0] none",
                                 "group:status=doing/project=h/p2 d1 stem n1 [status=doing:doing bd0 bn0] group",
                                 "item:h/w2 d2 t[]L n1 [status=doing:doing bd0 bn0 end] none",
                                 "group:status=done d0 n0 [status=done:done bd0 bn0 start] block",
                                 "group:status=done/project=h/p2 d1 stem n1 [status=done:done bd0 bn0] lane",
                                 "item:h/w3 d2 t[]L n1 [status=done:done bd0 bn0 end] none"}));
}

// The lane layout adds a block's own space itself; a list row carries all of its gap.
TEST(SidebarMetrics, EachGapKindLeavesItsSpaceInTheLanesAndInAList) {
    // A group gap is 10 in the lanes and 16 in a list, a host group gap 16 and 22. A block gap is
    // 0 against 26, so using one function in place of the other would lose or double the space.
    struct Case {
        SidebarGap kind;
        double lanes, list;
    } cases[] = {{SidebarGap::none, 0, 0}, {SidebarGap::lane, 4, 4}, {SidebarGap::group, 10, 16},
                 {SidebarGap::hostGroup, 16, 22}, {SidebarGap::block, 0, 26}};
    for (const auto& c : cases) {
        EXPECT_EQ(SidebarMetrics::gap(c.kind), c.lanes) << static_cast<int>(c.kind);
        EXPECT_EQ(SidebarMetrics::listGap(c.kind), c.list) << static_cast<int>(c.kind);
    }
}

} } // namespace
} // namespace mgkit::testing
