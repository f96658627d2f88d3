// The sidebar tree: grouping by the definition's levels, orders, pinned projects first, project
// and workspace folders, and the delegation tree, over small item lists.
#include "sidebar_support.hpp"
#include "MGKit/Sidebar/SidebarTree.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using K = GroupKey;
using O = GroupOrder;
using S = WorkspaceStatus;

// Builds the tree and flattens it to one string, so a case can compare ids, nesting and order at
// once: a group prints as id{children}, an item as host/workspace, delegated workspaces follow in
// angle brackets, and a star marks a tracked copy.
std::string built(const std::vector<SidebarItem>& items, const SidebarDefinition& d,
                  const std::vector<WorkspaceStatus>& lanes = standardLanes,
                  const std::set<FolderKind>& folders = allFolders) {
    return picture(SidebarBuilder::build(items, d, lanes, folders));
}

// Groups come from the items, not from the definition or the lanes: standardLanes is passed in,
// yet no empty status group appears.
TEST(SidebarBuilder, NoItemsGiveNoNodesForAnyDefinition) {
    for (const auto& d : {SidebarDefinition::standard(), SidebarDefinition{}, levels({{K::tag, O::name}}),
                          levels({{K::folder, O::name}, {K::project, O::name}})})
        EXPECT_TRUE(SidebarBuilder::build({}, d, standardLanes, allFolders).empty());
}

TEST(SidebarBuilder, WithoutLevelsItemsComeInTheItemOrder) {
    // Items a and d are equal in time (5), creation (1) and manual place (3), so the cases also
    // show that ties keep the input order. Item d has no branch, which matters only to the name
    // order.
    const std::vector<SidebarItem> items{It("h", "a").at(5).created(1).manual(3).branch("b10"),
                                         It("h", "b").at(9).created(3).manual(1).branch("b9"),
                                         It("h", "c").pinned().at(1).created(2).manual(2).branch("b2"),
                                         It("h", "d").at(5).created(1).manual(3).branch(std::nullopt)};
    struct Case {
        // Recent and created put the highest number first, manual the lowest: by time b(9), a(5),
        // d(5), c(1); by manual place b(1), c(2), a(3), d(3).
        ItemOrder order;
        // Moves pinned items ahead of the rest without changing the order inside either part:
        // recent alone gives b a d c, and with the pin c b a d.
        bool pinnedFirst;
        std::string expected;
    } cases[] = {
        {ItemOrder::recent, true, "h/c h/b h/a h/d"},
        {ItemOrder::recent, false, "h/b h/a h/d h/c"}, // a and d tie and keep their order
        {ItemOrder::manual, false, "h/b h/c h/a h/d"},
        {ItemOrder::manual, true, "h/c h/b h/a h/d"},
        // Digit runs by value; without a branch the folder name "d" counts.
        {ItemOrder::name, false, "h/c h/b h/a h/d"},
        {ItemOrder::created, false, "h/b h/c h/a h/d"},
    };
    // With no levels the roots are the items themselves, so each expected string is a plain list.
    // The cast makes a failure print the order as a number.
    for (const auto& c : cases) {
        auto d = levels({}, c.pinnedFirst, c.order);
        EXPECT_EQ(built(items, d), c.expected) << static_cast<int>(c.order) << " pinned " << c.pinnedFirst;
    }
}

// The finished flag on "rev" does not save it: a hidden lane drops an item whatever its agent's
// activity. The items left keep their order.
TEST(SidebarBuilder, FilterDropsHiddenLanesAndMainCheckouts) {
    const std::vector<SidebarItem> items{It("h", "main").main(), It("h", "rev").status(S::Review).activity(AgentActivity::Idle, true),
                                         It("h", "done").status(S::Done), It("h", "doing")};
    auto d = levels({});
    d.filter.hiddenStatuses = {S::Review};
    EXPECT_EQ(built(items, d), "h/main h/done h/doing");
    // The two filters add up. Review stays hidden from the step before, and now the main checkout
    // goes as well.
    d.filter.hideMainCheckouts = true;
    EXPECT_EQ(built(items, d), "h/done h/doing");
}

// The standard definition goes status, host, folder, project. No item here has a project folder,
// so that level adds neither a group nor a part to the ids.
TEST(SidebarBuilder, StandardDefinitionOnTwoHostsNestsLanesHostsAndPinnedProjectsFirst) {
    const std::vector<SidebarItem> items{
        It("a", "w1", "p1").name("Zeta").pinned(), It("a", "w2", "p2").name("Alpha"),
        It("b", "w3", "q1").name("Beta").status(S::Review), It("b", "w4", "q1").name("Beta"),
        It("a", "w5", "p2").name("Alpha").status(S::Done)};
    // The lanes are passed with Review first, and the natural order of the status level follows
    // this list rather than the order in which the items arrive.
    const auto nodes = SidebarBuilder::build(items, SidebarDefinition::standard(),
                                             {S::Review, S::Doing, S::Done}, allFolders);
    // Zeta comes before Alpha because its project is pinned. Its group id also gets a "pinned"
    // part, while the unpinned project beside it has none. A group id starts with the ids of the
    // status and host above it, so host a under Doing and host a under Done stay two different
    // groups.
    EXPECT_EQ(picture(nodes),
              "status=review{status=review/host=b{status=review/host=b/project=b/q1{b/w3}}} "
              "status=doing{status=doing/host=a{status=doing/host=a/pinned/project=a/p1{a/w1} "
              "status=doing/host=a/project=a/p2{a/w2}} status=doing/host=b{status=doing/host=b/project=b/q1{b/w4}}} "
              "status=done{status=done/host=a{status=done/host=a/project=a/p2{a/w5}}}");

    // The nodes are walked down one path, Review, then host b, then project q1, to check the
    // fields that the picture leaves out. The references point into nodes, which has to stay alive
    // and unchanged meanwhile.
    const auto& review = groupAt(nodes, 0);
    EXPECT_EQ(review.title, "Review");
    EXPECT_EQ(review.lane(), S::Review);
    EXPECT_FALSE(review.hostId);
    const auto& host = groupAt(review.children, 0);
    EXPECT_EQ(host.title, "b-name");
    EXPECT_TRUE(host.isSection());
    EXPECT_FALSE(host.hostId); // only project groups carry their host
    const auto& project = groupAt(host.children, 0);
    EXPECT_EQ(project.title, "Beta");
    // The value joins host and project id, so the same project id on two hosts gives two groups;
    // projectId holds the bare id.
    EXPECT_EQ(project.value, "b/q1");
    EXPECT_EQ(project.hostId, "b");
    EXPECT_EQ(project.hostName, "b-name");
    EXPECT_EQ(project.projectId, "q1");
}

TEST(SidebarBuilder, PinnedSplitFollowsTheLevelsAroundIt) {
    // The pinned item w2 is the oldest (1) and its project Zeta sorts last by name. It can
    // therefore come first only through the pin, both among items and among project groups.
    const std::vector<SidebarItem> items{It("a", "w1", "p1").name("Alpha").at(9), It("a", "w2", "p2").name("Zeta").pinned().at(1),
                                         It("a", "w3", "p1").name("Alpha").at(5)};
    struct Case {
        // The third argument of levels, true when left out, is pinnedFirst, so the cases come in
        // pairs where only the pin rule differs. With status alone, w2 leads (w2 w1 w3) when it is
        // on, and recency decides (w1 w3 w2) when it is off.
        SidebarDefinition definition;
        std::string expected;
    } cases[] = {
        // The status level is the last one: it splits its own items.
        {levels({{K::status, O::natural}}), "status=doing{a/w2 a/w1 a/w3}"},
        {levels({{K::status, O::natural}}, false), "status=doing{a/w1 a/w3 a/w2}"},
        // Project groups share one pin state: no pinned segment, pinned projects first.
        {levels({{K::host, O::natural}, {K::project, O::name}}),
         "host=a{host=a/project=a/p2{a/w2} host=a/project=a/p1{a/w1 a/w3}}"},
        {levels({{K::host, O::natural}, {K::project, O::name}}, false),
         "host=a{host=a/project=a/p1{a/w1 a/w3} host=a/project=a/p2{a/w2}}"},
        // A status level defers the split to the level below; below the last level the split
        // only orders the items.
        {levels({{K::status, O::natural}, {K::tag, O::name}}), "status=doing{status=doing/tag=Untagged{a/w2 a/w1 a/w3}}"},
        {levels({{K::status, O::natural}, {K::tag, O::name}, {K::project, O::name}}),
         "status=doing{status=doing/tag=Untagged{status=doing/tag=Untagged/pinned/project=a/p2{a/w2} "
         "status=doing/tag=Untagged/project=a/p1{a/w1 a/w3}}}"},
    };
    // In the last case the status level passes the split on, the tag level passes it on again, and
    // the project level carries it out: p2 gets the "pinned" part after tag=Untagged and p1
    // follows without it.
    for (const auto& c : cases) EXPECT_EQ(built(items, c.definition), c.expected);
}

// A table over the group keys, one level at a time. An item can land in several groups: w1 with
// tags b and a appears under both, while w2 without tags goes to Untagged, which comes last.
// Monitoring shares the Working group, and an idle agent that has finished gets a group apart from
// plain idle.
TEST(SidebarBuilder, GroupValuesTitlesAndOrdersPerKey) {
    struct Case {
        // Printed when a case fails, since the expected strings alone do not tell which rule
        // broke.
        const char* name;
        std::vector<SidebarItem> items;
        SidebarDefinition definition;
        // Only the natural order of the status level depends on this list. With {Done, Doing,
        // Review} the groups follow it; with {Done, Review} the Doing group still appears, placed
        // before Done by title, so an incomplete list loses no items.
        std::vector<WorkspaceStatus> lanes;
        std::string expected;
        // Titles of the top groups in order. They are checked apart from the picture because ids
        // carry values: two projects called "web" on hosts a and b have equal titles, and their
        // values a/p and b/p decide the order.
        std::vector<QString> titles;
    } cases[] = {
        {"tags: every tag, untagged apart",
         {It("h", "w1").tags({"b", "a"}), It("h", "w2")},
         levels({{K::tag, O::name}}), standardLanes,
         "tag=a{h/w1} tag=b{h/w1} tag=Untagged{h/w2}", {"a", "b", "Untagged"}},
        {"activity: natural rank",
         {It("h", "fin").activity(AgentActivity::Idle, true), It("h", "mon").activity(AgentActivity::Monitoring),
          It("h", "idle"), It("h", "ask").activity(AgentActivity::NeedsInput), It("h", "err").activity(AgentActivity::Error)},
         levels({{K::activity, O::natural}}), standardLanes,
         "activity=needsInput{h/ask} activity=working{h/mon} activity=error{h/err} activity=finished{h/fin} activity=idle{h/idle}",
         {"Needs input", "Working", "Error", "Finished", "Idle"}},
        {"activity: by name",
         {It("h", "w1").activity(AgentActivity::Working), It("h", "w2").activity(AgentActivity::Error)},
         levels({{K::activity, O::name}}), standardLanes, "activity=error{h/w2} activity=working{h/w1}", {"Error", "Working"}},
        {"status: the lane order given",
         {It("h", "w1"), It("h", "w2").status(S::Done), It("h", "w3").status(S::Review)},
         levels({{K::status, O::natural}}, false), {S::Done, S::Doing, S::Review},
         "status=done{h/w2} status=doing{h/w1} status=review{h/w3}", {"Done", "Doing", "Review"}},
        {"status: a lane missing from the order sorts by title",
         {It("h", "w3").status(S::Review), It("h", "w2").status(S::Done), It("h", "w1")},
         levels({{K::status, O::natural}}, false), {S::Done, S::Review},
         "status=doing{h/w1} status=done{h/w2} status=review{h/w3}", {"Doing", "Done", "Review"}},
        {"project: equal titles on two hosts by value",
         {It("b", "w2", "p").name("web"), It("a", "w1", "p").name("web")},
         levels({{K::project, O::name}}), standardLanes, "project=a/p{a/w1} project=b/p{b/w2}", {"web", "web"}},
        {"project: digit runs by value, pinned first",
         {It("h", "w1", "p1").name("app 10"), It("h", "w2", "p2").name("app 9"), It("h", "w3", "p3").name("zoo").pinned()},
         levels({{K::project, O::name}}), standardLanes,
         "project=h/p3{h/w3} project=h/p2{h/w2} project=h/p1{h/w1}", {"zoo", "app 9", "app 10"}},
        {"project: recent activity",
         {It("h", "w1", "p1").name("A").at(5), It("h", "w2", "p2").name("B").at(9), It("h", "w3", "p1").name("A").at(1)},
         levels({{K::project, O::recent}}), standardLanes, "project=h/p2{h/w2} project=h/p1{h/w1 h/w3}", {"B", "A"}},
        {"host: by host name",
         {It("z", "w1"), It("a", "w2")}, levels({{K::host, O::natural}}), standardLanes,
         "host=a{a/w2} host=z{z/w1}", {"a-name", "z-name"}},
        {"tag with manual order: pinned first, then ascending",
         {It("h", "w1").tags({"x"}).manual(3), It("h", "w2").tags({"x"}).manual(1).pinned(), It("h", "w3").tags({"x"}).manual(2)},
         levels({{K::tag, O::name}}, true, ItemOrder::manual), standardLanes, "tag=x{h/w2 h/w3 h/w1}", {"x"}},
    };
    for (const auto& c : cases) {
        auto nodes = SidebarBuilder::build(c.items, c.definition, c.lanes, allFolders);
        EXPECT_EQ(picture(nodes), c.expected) << c.name;
        std::vector<QString> titles;
        // A root that is an item and not a group would add an empty title, so it shows up as a
        // mismatch instead of a null access.
        for (const auto& n : nodes) titles.push_back(n.group() ? n.group()->title : QString());
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

// One workspace with a subagent, a chat and a panel, built twice: showsTabsInTree chooses which of
// them stay on the built item.
TEST(SidebarBuilder, ItemsShowTheirTabsOrTheirSubagents) {
    const std::vector<SidebarItem> items{It("h", "w1").subagent("s1").chat("c1").panel("p1")};
    auto d = levels({});
    // With the flag off the item keeps its subagents, and its chats and panels are emptied in the
    // result. The input is const and serves the second build as it was.
    auto without = SidebarBuilder::build(items, d, standardLanes, allFolders);
    EXPECT_EQ(without[0].item()->subagents.size(), 1u);
    EXPECT_TRUE(without[0].item()->chats.empty());
    EXPECT_TRUE(without[0].item()->panels.empty());
    // Now the reverse: tabs stay and subagents go. The two kinds are not shown together under one
    // item.
    d.showsTabsInTree = true;
    auto with = SidebarBuilder::build(items, d, standardLanes, allFolders);
    EXPECT_TRUE(with[0].item()->subagents.empty());
    EXPECT_EQ(with[0].item()->chats.size(), 1u);
    EXPECT_EQ(with[0].item()->panels.size(), 1u);
}

// B and C share A's project, so they appear only beneath A, C(5) before B(1) by recent activity. D
// belongs to p2: A shows a tracked copy, marked by the star, and D itself stays in its own project
// group.
TEST(SidebarBuilder, DelegatedWorkspacesGoWhereTheirOrchestratorGoesInItemOrder) {
    const std::vector<SidebarItem> items{It("h", "A", "p1").name("one"), It("h", "B", "p1").orchestrator("A").at(1),
                                         It("h", "C", "p1").orchestrator("A").at(5),
                                         It("h", "D", "p2").name("two").orchestrator("A").chat("c")};
    auto d = levels({{K::project, O::name}});
    EXPECT_EQ(built(items, d), "project=h/p1{h/A<h/C h/B h/D*>} project=h/p2{h/D}");
}

// Folders f1 on host a and g1 on host b are different records with one name, and they become a
// single group.
TEST(SidebarFolders, ProjectFoldersGroupByNameAcrossProjectsAndHosts) {
    const auto d = levels({{K::folder, O::name}, {K::project, O::name}});
    const std::vector<SidebarItem> twoHosts{It("a", "w1", "p1").projectFolders({dir("f1", "Clients")}),
                                            It("b", "w2", "q1").projectFolders({dir("g1", "Clients")}),
                                            It("a", "w3", "p3")};
    auto nodes = SidebarBuilder::build(twoHosts, d, standardLanes, allFolders);
    // A project keeps the same group id inside a folder as outside one; loose projects follow.
    EXPECT_EQ(picture(nodes), "folder=Clients{project=a/p1{a/w1} project=b/q1{b/w2}} project=a/p3{a/w3}");
    // A merged folder has to settle on one record: hostId and folder come from the first project's
    // side (a, f1). hostName stays empty because the projects lie on two hosts.
    const auto& clients = groupAt(nodes, 0);
    EXPECT_EQ(clients.key, K::folder);
    EXPECT_EQ(clients.title, "Clients");
    EXPECT_EQ(clients.value, "Clients");
    EXPECT_EQ(clients.hostId, "a");
    EXPECT_FALSE(clients.hostName);
    EXPECT_EQ(clients.folder->id, "f1");

    // Again two folder records and two projects, but all on host a, so the group can name its
    // host.
    const std::vector<SidebarItem> oneHost{It("a", "w1", "p1").projectFolders({dir("f1", "Clients")}),
                                           It("a", "w2", "q1").projectFolders({dir("g1", "Clients")})};
    EXPECT_EQ(groupAt(SidebarBuilder::build(oneHost, d, standardLanes, allFolders), 0).hostName, "a-name");

    // Hidden project folders skip the level.
    EXPECT_EQ(built(twoHosts, d, standardLanes, {FolderKind::workspace}),
              "project=a/p1{a/w1} project=a/p3{a/w3} project=b/q1{b/w2}");
}

// Project folders are listed from the outermost in. Each one becomes a group inside the one before
// it, and its id and value carry the names from the outermost down to itself.
TEST(SidebarFolders, NestedProjectFoldersCarryTheirNameChain) {
    const std::vector<SidebarItem> items{It("h", "w1", "p1").projectFolders({dir("f1", "Work"), dir("f2", "Clients")})};
    auto nodes = SidebarBuilder::build(items, levels({{K::status, O::natural}, {K::folder, O::name}, {K::project, O::name}}, false),
                                       standardLanes, allFolders);
    // The folder ids grow with the chain, Work and then Work/Clients, but the project's id goes
    // from the status straight to the project. Moving a project between folders therefore leaves
    // its group id alone.
    EXPECT_EQ(picture(nodes), "status=doing{status=doing/folder=Work{status=doing/folder=Work/Clients{status=doing/project=h/p1{h/w1}}}}");
    const auto& work = groupAt(groupAt(nodes, 0).children, 0);
    EXPECT_EQ(work.value, "Work");
    const auto& clients = groupAt(work.children, 0);
    // The value joins the chain for display with a separator of its own, the title holds just the
    // last name, and folderPath keeps the names apart for code that needs them one by one.
    EXPECT_EQ(clients.value, "Work \u203A Clients");
    EXPECT_EQ(clients.title, "Clients");
    EXPECT_EQ(clients.folderPath->names, (std::vector<std::string>{"Work", "Clients"}));

    // With another level after the folders, loose items continue under the folder group; the
    // ids follow folder names, so renaming a folder changes them.
    auto tagged = It("h", "w1", "p1").projectFolders({dir("f1", "Work")}).tags({"t"});
    // No project level here, so the tag group hangs off the folder and its id takes the folder's
    // part in, unlike the id of a project group.
    EXPECT_EQ(built({tagged}, levels({{K::folder, O::name}, {K::tag, O::name}})), "folder=Work{folder=Work/tag=t{h/w1}}");
    // Only the name changes; the folder keeps its id f1. Both the folder's group id and the id of
    // the tag group below it change with it.
    tagged.item.projectFolders[0].name = "Job";
    EXPECT_EQ(built({tagged}, levels({{K::folder, O::name}, {K::tag, O::name}})), "folder=Job{folder=Job/tag=t{h/w1}}");
}

// Workspace folders are no level of the definition: they go between a project group and the next
// level, here the tags.
TEST(SidebarFolders, WorkspaceFoldersNestInsideTheirProjectGroup) {
    auto drafts = dir("f1", "Drafts");
    drafts.parentId = std::nullopt;
    auto sub = dir("f2", "Sub");
    // The nesting is stated twice, by parentId and by the item's list, which runs from the outer
    // folder to the inner one. The two should agree when a case is added.
    sub.parentId = "f1";
    // One workspace directly in Drafts, one in Sub inside Drafts, and one in no folder, to cover
    // the three places inside a project.
    std::vector<SidebarItem> items{It("h", "w1").tags({"t"}).workspaceFolders({drafts}),
                                   It("h", "w2").tags({"t"}).workspaceFolders({drafts, sub}), It("h", "w3").tags({"t"})};
    const auto d = levels({{K::project, O::name}, {K::tag, O::name}});
    // Inside Drafts the subfolder comes before the folder's own items, and loose items follow the
    // folders. Sub's id is project=h/p/folder=h/f2 with no trace of f1, so moving a folder under
    // another parent would not change its id.
    const auto expected = "project=h/p{project=h/p/folder=h/f1{project=h/p/folder=h/f2{project=h/p/folder=h/f2/tag=t{h/w2}} "
                          "project=h/p/folder=h/f1/tag=t{h/w1}} project=h/p/tag=t{h/w3}}";
    auto nodes = SidebarBuilder::build(items, d, standardLanes, allFolders);
    EXPECT_EQ(picture(nodes), expected);
    // A workspace folder is known by its id: the value is f1 and the name serves as the title
    // only. folderPath, the chain of names, belongs to project folders and stays unset.
    const auto& group = groupAt(groupAt(nodes, 0).children, 0);
    EXPECT_EQ(group.title, "Drafts");
    EXPECT_EQ(group.value, "f1");
    EXPECT_EQ(group.folder, drafts);
    EXPECT_FALSE(group.folderPath);

    // Folder ids, not names, make the ids.
    for (auto& i : items)
        for (auto& f : i.workspaceFolders)
            if (f.id == "f1") f.name = "Renamed";
    // The loop above renames f1 in each item's own copy of the folder, so the items agree on the
    // new name. The picture comes out the same because it prints ids and not titles.
    EXPECT_EQ(built(items, d), expected);

    // Hidden workspace folders, or none at all, leave the project's content as it is.
    EXPECT_EQ(built(items, d, standardLanes, {FolderKind::project}), "project=h/p{project=h/p/tag=t{h/w1 h/w2 h/w3}}");
    // The result equals the one with hidden folders: a project whose items have no folders goes
    // straight on to its tag groups.
    for (auto& i : items) i.workspaceFolders.clear();
    EXPECT_EQ(built(items, d), "project=h/p{project=h/p/tag=t{h/w1 h/w2 h/w3}}");
}

// SidebarTree::roots is called directly here, without levels or filters, so the cases show the
// delegation rules alone.
TEST(SidebarTree, DelegatedWorkspacesNestUnderTheirOrchestrator) {
    // The caller supplies the order. With asIs the input order shows through, and reversed proves
    // that the function is applied to delegated workspaces: B, C come out as C, B.
    const SidebarTree::Sort asIs = [](std::vector<SidebarItem> v) { return v; };
    const SidebarTree::Sort reversed = [](std::vector<SidebarItem> v) {
        std::reverse(v.begin(), v.end());
        return v;
    };
    struct Case {
        const char* name;
        std::vector<SidebarItem> items;
        // Points to one of the two sort functions above, which have to outlive the table.
        const SidebarTree::Sort* sort;
        std::string expected;
    } cases[] = {
        {"no items", {}, &asIs, ""},
        {"orchestrator absent or on another host",
         {It("h", "B").orchestrator("gone"), It("a", "A"), It("b", "C").orchestrator("A")}, &asIs, "h/B a/A b/C"},
        {"a chain in one project", {It("h", "C").orchestrator("B"), It("h", "A"), It("h", "B").orchestrator("A")}, &asIs,
         "h/A<h/B<h/C>>"},
        {"across projects: a tracked copy and the workspace at its place",
         {It("h", "A", "p1"), It("h", "B", "p2").orchestrator("A")}, &asIs, "h/A<h/B*> h/B"},
        {"in the order sort gives", {It("h", "A"), It("h", "B").orchestrator("A"), It("h", "C").orchestrator("A")},
         &reversed, "h/A<h/C h/B>"},
        // A loop in one project would hide its workspaces: they count as orchestrated by nobody.
        {"a loop", {It("h", "A").orchestrator("B"), It("h", "B").orchestrator("A"), It("h", "C").orchestrator("A")}, &asIs,
         "h/A<h/C> h/B"},
        {"its own orchestrator", {It("h", "A").orchestrator("A")}, &asIs, "h/A"},
    };
    // An orchestrator is looked for on the item's own host: C on host b names A, but A is on host
    // a, so C stays a root. In the loop, A and B name each other and both become roots, while C,
    // which is not part of the loop, still nests under A.
    for (const auto& c : cases) EXPECT_EQ(picture(SidebarTree::roots(c.items, *c.sort)), c.expected) << c.name;

    // B carries a chat, a subagent and a panel, so that the tracked copy under A can be told from
    // the real workspace by more than its flag.
    const std::vector<SidebarItem> cross{It("h", "A", "p1"), It("h", "B", "p2").orchestrator("A").chat("c").subagent("s").panel("x")};
    auto roots = SidebarTree::roots(cross, asIs);
    // The copy refers into roots, which must not change while it is in use. It has dropped B's
    // tabs and subagents, hence hasTree is false; the root B next to it keeps its chat.
    const auto& copy = roots[0].delegated.at(0);
    EXPECT_TRUE(copy.isTracked);
    EXPECT_FALSE(copy.hasTree());
    EXPECT_TRUE(roots[0].isOrchestrator());
    EXPECT_FALSE(roots[1].isTracked);
    EXPECT_EQ(roots[1].chats.size(), 1u);
}

// Values worked out from an item's or a group's fields without building a tree. The label gains
// the emoji and a space only when one is set, and orchestratorItemId puts the item's own host
// before the orchestrator's id.
TEST(SidebarValues, ItemAndGroupDerivedValues) {
    SidebarItem plain = It("h", "w").name("Gecko");
    EXPECT_EQ(plain.projectLabel(), "Gecko");
    plain.projectEmoji = "🦎";
    EXPECT_EQ(plain.projectLabel(), "🦎 Gecko");
    EXPECT_FALSE(plain.hasTree());
    EXPECT_TRUE(SidebarItem(It("h", "w").chat("c")).hasTree());
    EXPECT_FALSE(SidebarItem(It("h", "w").chat("c")).isOrchestrator());
    EXPECT_EQ(SidebarItem(It("h", "w").orchestrator("o")).orchestratorItemId(), "h/o");

    // The search ignores case and accents ("cafe" finds Café) and looks at the branch, project
    // name, host name and tags.
    SidebarItem login = It("h", "w").branch("feature/login").name("Café").tags({"urgent"});
    SidebarItem folder = It("h", "w2").branch(std::nullopt);
    // With no branch the item is found by the last part of its path: "app-2" matches, while
    // "work", a directory above it, does not.
    folder.workspace.worktreePath = "/work/app-2";
    struct Case {
        const SidebarItem* item;
        const char* query;
        bool matches;
    } cases[] = {{&login, "FEAT", true}, {&login, "cafe", true},    {&login, "h-na", true}, {&login, "URG", true},
                 {&login, "zzz", false}, {&folder, "app-2", true}, {&folder, "work", false}};
    for (const auto& c : cases) EXPECT_EQ(c.item->matches(QString::fromUtf8(c.query)), c.matches) << c.query;

    // The value "done" is also the raw name of a lane. lane() has to look at the key as well, or a
    // tag called "done" would pass for the Done lane.
    SidebarGroup tag{"tag=done", K::tag, "done", "done", {}, {}, {}, false, {}, {}, {}, {}};
    EXPECT_FALSE(tag.lane());
    SidebarGroup review{"status=review", K::status, "review", "Review", {}, {}, {}, false, {}, {}, {}, {}};
    EXPECT_EQ(review.lane(), S::Review);
    SidebarItem a = It("h", "A");
    a.delegated = {It("h", "B")};
    // Item A with B delegated to it, next to a group holding C. items() opens nested groups, so C
    // comes out beside A, but it leaves B under A.
    review.children = {SidebarNode{a}, SidebarNode{SidebarGroup{"x", K::tag, "x", "x", {}, {}, {}, false, {}, {}, {}, {SidebarNode{SidebarItem(It("h", "C"))}}}}};
    EXPECT_EQ(picture(review.items()), "h/A<h/B> h/C");
    // The prefixes keep items and groups apart in one list of ids, even if an item and a group had
    // the same id otherwise.
    EXPECT_EQ(review.children[0].id(), "item:h/A");
    EXPECT_EQ(review.children[1].id(), "group:x");
}

} } // namespace
} // namespace mgkit::testing
