// The sidebar's items and row questions, and the search results' menu values, over fixture
// host states.
#include <algorithm>
#include <functional>

#include <QSignalSpy>

#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "directory_support.hpp"
#include "sidebar_support.hpp"
#include "MGKit/Sidebar/SidebarTabs.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace ev = mg_proto::messages::events;

// Writes the event to JSON and reads it back as a HostEvent, so the tests go through the reading
// code as well as the model's handling of the event.
template <class E>
void apply(HostModel& m, const E& e) {
    m.apply(HostEvent::read(json::to_value(mg_proto::messages::Event{e})));
}

AgentPanel titledPanel(std::string id, std::int64_t at, PanelScope scope) {
    AgentPanel p;
    p.id = std::move(id);
    // Built from p.id because the parameter id has been moved from by now.
    p.title = p.id + " title";
    p.createdAt = at;
    p.scope = std::move(scope);
    return p;
}

// Keeps the order of the rows, so comparing the result with a list checks sorting as well as
// membership. Works for any row type with an id() method.
template <class Rows>
std::vector<std::string> idsOf(const Rows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id());
    return out;
}

// A plain workspace chat. The fixture turns some into runs or friends' chats by setting one more
// field on the result.
AgentSession inWorkspace(std::string id, std::string workspaceId, AgentActivity a, bool unread = false) {
    auto s = chat(std::move(id), a);
    s.workspaceId = std::move(workspaceId);
    s.unread = unread;
    return s;
}

// Returns a reference into the given vector. When the vector is a temporary, as in
// itemOf(d->sidebarItems(), ...), the caller must copy the item within the same statement; the
// tests do this with const auto.
const SidebarItem& itemOf(const std::vector<SidebarItem>& items, const std::string& id) {
    auto it = std::find_if(items.begin(), items.end(), [&](const SidebarItem& i) { return i.id() == id; });
    // Throwing fails the test with the missing id in the message, where dereferencing end() would
    // be undefined behaviour.
    if (it == items.end()) throw std::runtime_error("no item " + id);
    return *it;
}

// Two hosts, "local" and "bee", with the cases the sidebar has to tell apart: a decorated project
// inside a folder, a workspace whose project is missing, a schedule's worktree, and chats that
// must not count for their workspace's row.
struct Sidebar : FixtureDirectory {
    // Set from add() at the end of the constructor; the tests use them to change one host's
    // records directly.
    HostModel *a = nullptr, *b = nullptr;
    Sidebar() {
        HostSnapshot sa, sb;
        auto gecko = project("p1", "gecko");
        gecko.displayName = "Gecko";
        gecko.emoji = "🦎";
        gecko.pinned = true;
        gecko.folderId = "top";
        sa.projects = {gecko};
        sa.folders = {folder("top", "Top")};
        // A worktree that belongs to a schedule. It must show up neither as an item nor under its
        // project's group.
        auto run = workspace("w-run", "p1", "run");
        run.scheduleId = "sc";
        // The project "p-gone" is not in sa.projects, so w2 tests the row of a workspace whose
        // project cannot be found.
        sa.workspaces = {workspace("w1", "p1", "main"), workspace("w2", "p-gone", "lost"), run};
        sa.workspaces[0].folderId = std::nullopt;
        // The run and the friend's chat are both unread and sit in w1 with an error and a
        // question. If either were counted, w1 would not come out as working and read.
        auto scheduled = inWorkspace("s-run", "w1", AgentActivity::Error, true);
        scheduled.scheduleId = "sc";
        auto friends = inWorkspace("s-friend", "w1", AgentActivity::NeedsInput, true);
        friends.friend_ = mg_proto::friends::FriendOrigin{};
        auto working = inWorkspace("s1", "w1", AgentActivity::Working);
        // The one subagent in the fixture; it has to surface on the row of w1 as "local/sub1".
        working.runningSubagents = {{"sub1", "Explore"}};
        sa.sessions = {working, scheduled, friends};
        UnityState unity;
        unity.workspaceId = "w1";
        sa.unityStates = {unity};
        sb.projects = {project("q1", "web")};
        sb.workspaces = {workspace("v1", "q1", "feat")};
        a = add("local", sa);
        b = add("bee", sb);
    }
};

// What a workspace row takes from its chats is kept until one of them changes: after each change
// of a table of them the rows' activity, unread mark and subagents are those of a walk over the
// workspace's chats.
TEST_F(Sidebar, WorkspaceRowsFollowEachChangeOfTheirChats) {
    // Edits one chat through changeChat. The steps also use it with the ids s2 and t1, which the
    // fixture does not have, to bring in new chats.
    auto changed = [&](HostModel* h, const std::string& id, const std::function<void(AgentSession&)>& edit) {
        changeChat(*h, id, edit);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The steps build on one another, so their order matters. For example s1 is made unread in w1
    // and then moved to w2: w1 must lose the mark and w2 must gain it, which goes wrong if only
    // the chat's new workspace is refreshed.
    const Step steps[] = {
        {"as loaded", [] {}},
        {"a new chat asking", [&] { changed(a, "s2", [](auto& c) { c.workspaceId = "w2"; c.activity = AgentActivity::NeedsInput; }); }},
        {"made unread", [&] { changed(a, "s1", [](auto& c) { c.unread = true; }); }},
        {"its subagent done", [&] { changed(a, "s1", [](auto& c) { c.runningSubagents.clear(); }); }},
        {"a subagent started", [&] { changed(a, "s2", [](auto& c) { c.runningSubagents = {{"sub2", "Plan"}}; }); }},
        {"moved to the other workspace", [&] { changed(a, "s1", [](auto& c) { c.workspaceId = "w2"; }); }},
        {"failed", [&] { changed(a, "s1", [](auto& c) { c.activity = AgentActivity::Error; }); }},
        {"moved out of every workspace", [&] { changed(a, "s2", [](auto& c) { c.workspaceId.reset(); }); }},
        {"the other host's chat", [&] { changed(b, "t1", [](auto& c) { c.workspaceId = "v1"; c.unread = true; }); }},
        {"removed", [&] { apply(*a, ev::SessionRemoved{"s1"}); }},
        {"a whole snapshot", [&] {
             // Replaces all of host b's records at once: t1, added two steps earlier, is gone and
             // t2 is working in v1, so values kept for v1 must not outlive the restore.
             HostSnapshot again;
             again.projects = {project("q1", "web")};
             again.workspaces = {workspace("v1", "q1", "feat")};
             again.sessions = {inWorkspace("t2", "v1", AgentActivity::Working)};
             b->restore(again, ConnectionState::connected());
         }},
    };
    // All items of both hosts are compared after each step, not just the one that was touched, so
    // a row left stale or changed by mistake is caught too.
    for (const auto& step : steps) {
        step.act();
        for (const auto& item : d->sidebarItems()) {
            auto* h = item.hostId == "local" ? a : b;
            // The expected values are worked out afresh from the host's sessions. The pointers
            // lead into that table and are used before the next step changes it.
            std::vector<const AgentSession*> chats;
            for (const auto& [id, s] : h->sessions())
                if (s.workspaceId == item.workspace.id && !s.scheduleId && !s.friend_) chats.push_back(&s);
            // A workspace left without chats is compared as well, with mostUrgent() of an empty
            // list.
            EXPECT_EQ(item.activity, mostUrgent(chats)) << step.name << " " << item.id();
            EXPECT_EQ(item.unread, std::any_of(chats.begin(), chats.end(), [](auto* s) { return s->unread; }))
                << step.name << " " << item.id();
            EXPECT_EQ(item.subagents, sidebarSubagents(*h, chats)) << step.name << " " << item.id();
        }
    }
}

// Three items are left from four workspaces: w1 and w2 of the local host and v1 of the other, with
// w-run dropped as a schedule's worktree.
TEST_F(Sidebar, ItemsComeFromEveryHostWithoutScheduleWorktreesRunsOrFriendsChats) {
    auto items = d->sidebarItems();
    ASSERT_EQ(items.size(), 3u);
    const auto& w1 = itemOf(items, "local/w1");
    EXPECT_EQ(w1.projectName, "Gecko");
    EXPECT_EQ(w1.projectEmoji, "🦎");
    EXPECT_TRUE(w1.projectPinned);
    EXPECT_EQ(w1.hostName, "local-name");
    // The run's error and the friend's question count for nothing.
    EXPECT_EQ(w1.activity, AgentActivity::Working);
    EXPECT_FALSE(w1.unread);
    ASSERT_EQ(w1.projectFolders.size(), 1u);
    EXPECT_EQ(w1.projectFolders[0].id, "top");
    ASSERT_EQ(w1.subagents.size(), 1u);
    EXPECT_EQ(w1.subagents[0].id(), "local/sub1");
    EXPECT_TRUE(w1.chats.empty()); // tabs are not shown in the tree
    // A workspace without its project is still listed, under a placeholder name and without emoji
    // or pin.
    const auto& lost = itemOf(items, "local/w2");
    EXPECT_EQ(lost.projectName, "Unknown");
    EXPECT_FALSE(lost.projectEmoji);
    EXPECT_FALSE(lost.projectPinned);

    auto def = SidebarDefinition::standard();
    def.showsTabsInTree = true;
    d->setSidebarDefinition(def.encode());
    // Copied, since the vector returned by sidebarItems() is gone after this statement.
    const auto withTabs = itemOf(d->sidebarItems(), "local/w1");
    // One chat although three sessions sit in w1: the run and the friend's chat are kept out of
    // the tabs as they are out of the activity.
    ASSERT_EQ(withTabs.chats.size(), 1u);
    EXPECT_EQ(withTabs.chats[0].sessionId, "s1");
    EXPECT_EQ(withTabs.subagents.size(), 1u);
    EXPECT_EQ(d->workspace({"bee", "v1"})->branch, "feat");
    EXPECT_FALSE(d->workspace({"bee", "nope"}));
}

// Collapsed groups and folded trees share one set of keys. A tree's key is "tree:" plus the item
// id, while a group uses its own id, so the two kinds do not collide.
TEST_F(Sidebar, CollapseKeysToggleAndPersist) {
    const auto item = itemOf(d->sidebarItems(), "bee/v1");
    d->toggleTree(item);
    EXPECT_TRUE(d->collapsedGroups().contains("tree:bee/v1"));
    EXPECT_TRUE(d->isTreeFolded(item));
    SidebarGroup g;
    g.id = "status=doing";
    d->toggleCollapsed(g);
    // The second toggle takes the tree's key out again and must leave the group's key alone.
    d->toggleTree(item);
    EXPECT_EQ(d->collapsedGroups(), std::set<std::string>{"status=doing"});
    // A second directory on the same file and prefix, opened while the first still exists: the
    // keys must have been written when toggled, not when the directory is destroyed.
    HostDirectory again("t", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
    EXPECT_EQ(again.collapsedGroups(), std::set<std::string>{"status=doing"});
}

// The same items and groups are asked about under three definitions and one appearance. The
// answers have to come from the directory's current settings, since the items were built once at
// the start.
TEST_F(Sidebar, HostNamesShowOnlyWithSeveralHostsAndWhereNoLevelNamesTheHost) {
    const auto items = d->sidebarItems();
    const auto& local = itemOf(items, "local/w1");
    const auto& remote = itemOf(items, "bee/v1");
    SidebarGroup remoteProject;
    remoteProject.key = GroupKey::project;
    remoteProject.hostId = "bee";
    remoteProject.hostName = "bee-name";
    // Keeps the host name "bee-name" and changes the id alone, so the missing label below must
    // come from the host id.
    auto localProject = remoteProject;
    localProject.hostId = "local";
    auto strangerProject = remoteProject;
    strangerProject.hostId = "stranger";

    // The standard definition groups by host with two hosts.
    EXPECT_TRUE(d->showsHosts());
    // The host level already names the host above the project, so neither the project group nor
    // the row repeats it.
    EXPECT_FALSE(d->hostLabel(remoteProject));
    EXPECT_EQ(d->detail(remote), SidebarItemDetail{});

    // Without a host level, the project group has to name the host itself.
    SidebarDefinition byProject{{GroupLevel::make(GroupKey::project, GroupOrder::name)}, ItemOrder::recent, true, {}, false};
    d->setSidebarDefinition(byProject.encode());
    EXPECT_EQ(d->hostLabel(remoteProject), "bee-name");
    EXPECT_FALSE(d->hostLabel(localProject));
    EXPECT_EQ(d->hostLabel(strangerProject), "bee-name"); // an unknown host is not the local one
    // The rows stay bare, since the project group above them shows both project and host.
    EXPECT_EQ(d->detail(remote), SidebarItemDetail{});
    // A tracked item names its project even though the definition groups by project.
    auto tracked = remote;
    tracked.isTracked = true;
    EXPECT_EQ(d->detail(tracked).project, "web");

    // Grouped by status alone, nothing above a row names its project, so the row does. The host is
    // added for the remote item and left out for the local one.
    SidebarDefinition byStatus{{GroupLevel::make(GroupKey::status, GroupOrder::natural)}, ItemOrder::recent, true, {}, false};
    d->setSidebarDefinition(byStatus.encode());
    EXPECT_EQ(d->detail(remote), (SidebarItemDetail{QStringLiteral("web"), false, QStringLiteral("bee-name")}));
    EXPECT_EQ(d->detail(local), (SidebarItemDetail{QStringLiteral("Gecko"), true, std::nullopt}));

    SidebarAppearance hidden;
    hidden.hiddenRowInfo = {RowInfo::host, RowInfo::unity};
    // Checked before hiding, so that the false result further down comes from the appearance and
    // not from a missing state.
    EXPECT_TRUE(d->unityState(local));
    d->setSidebarAppearance(hidden.encode());
    // Hiding the host in the rows turns off host names altogether, although two hosts are still
    // present.
    EXPECT_FALSE(d->showsHosts());
    EXPECT_FALSE(d->detail(remote).host);
    EXPECT_FALSE(d->unityState(local));
}

// A search result holds ids that may be out of date or point at something the sidebar does not
// show. Such a target has to resolve to nothing; the others give the values the sidebar's own
// menus work on.
TEST_F(Sidebar, SearchResultsResolveToTheSidebarsOwnMenuValues) {
    using T = SearchTarget;
    // The target names a workspace, and the group is that of its project: local/w1 leads to
    // "project=local/p1".
    auto group = d->projectGroup(T{T::Workspace{{"local", "w1"}}});
    ASSERT_TRUE(group);
    EXPECT_EQ(group->id, "project=local/p1");
    EXPECT_EQ(group->key, GroupKey::project);
    EXPECT_EQ(group->title, "Gecko");
    EXPECT_EQ(group->hostName, "local-name");
    // The project p1 also has the worktree w-run, which is not counted among the children.
    ASSERT_EQ(group->children.size(), 1u);
    EXPECT_EQ(group->children[0].item()->id(), "local/w1");
    // A schedule run's worktree has neither menu nor group.
    EXPECT_FALSE(d->menuTarget(T{T::Workspace{{"local", "w-run"}}}));
    EXPECT_FALSE(d->projectGroup(T{T::Workspace{{"local", "w-run"}}}));

    // The workspace in the target does not exist; the chat is still found by its host and session
    // id.
    auto chatTarget = d->menuTarget(T{T::Chat{{"local", "whatever"}, "s1", 4}});
    ASSERT_TRUE(chatTarget);
    EXPECT_EQ(std::get<SearchMenuTarget::Chat>(chatTarget->value).session.id, "s1");
    // The opposite case: the workspace is real but the session is not, so there is no menu.
    EXPECT_FALSE(d->menuTarget(T{T::Chat{{"local", "w1"}, "removed", std::nullopt}}));
    // s1 exists but belongs to w1, so a target that calls it a free chat does not match.
    EXPECT_FALSE(d->menuTarget(T{T::FreeChat{{"local", "s1"}, std::nullopt}})); // in a workspace
    EXPECT_FALSE(d->menuTarget(T{T::Setting{"general"}}));
    EXPECT_FALSE(d->projectGroup(T{T::Setting{"general"}}));
}

// Decoding works part by part. An unknown value costs its own part and leaves the rest, while a
// document that is not an object at all is rejected.
TEST(SidebarValues, DefinitionsAndAppearancesReadBackAndToleratePartsTheyDoNotKnow) {
    auto def = SidebarDefinition::standard();
    EXPECT_EQ(SidebarDefinition::decode(def.encode()), def);
    EXPECT_EQ(SidebarDefinition::standard(), def); // the same level ids every time
    // shown() takes the number of hosts. With one host a level is left out, with two the
    // definition is unchanged.
    EXPECT_EQ(def.shown(1).levels.size(), 3u);
    EXPECT_EQ(def.shown(2), def);

    // A stored view is never lost to a key it lacks or one a newer version added: each part
    // it cannot read takes its default, the rest stays.
    auto custom = def;
    custom.itemOrder = ItemOrder::manual;
    custom.showsTabsInTree = true;
    custom.setShows(WorkspaceStatus::Done, false);
    auto without = custom.encode();
    auto& o = without.as_object();
    // The JSON object is edited as a sequence of members: remove_if moves the kept ones to the
    // front and erase cuts off the remainder.
    o.erase(std::remove_if(o.begin(), o.end(), [](const auto& m) { return m.key == "showsTabsInTree"; }), o.end());
    o.emplace_back("grouping", json::Value(std::string("new")));
    auto read = SidebarDefinition::decode(without);
    // Level ids are part of the comparison, so they have to survive the round trip and not be made
    // anew.
    EXPECT_EQ(read.levels, custom.levels);
    EXPECT_EQ(read.itemOrder, ItemOrder::manual);
    EXPECT_FALSE(read.showsTabsInTree); // the default
    EXPECT_FALSE(read.shows(WorkspaceStatus::Done));

    // Each level has a different flaw. The first has a known key but a bad id and an unknown
    // order, so it is repaired; the second has a well-formed id and a known order but an unknown
    // key, so it is dropped.
    const auto odd = SidebarDefinition::decode(json::parse(R"({"levels":[{"id":"x","key":"status","order":"soon"},
        {"id":"7C5B0C4E-2B1A-4F2E-9C1D-0A1B2C3D4E5F","key":"priority","order":"name"}],
        "itemOrder":"shuffled","filter":{"hiddenStatuses":["done","later","done"]}})"));
    ASSERT_EQ(odd.levels.size(), 1u); // the unknown grouping is left out
    EXPECT_EQ(odd.levels[0].key, GroupKey::status);
    EXPECT_EQ(odd.levels[0].order, GroupOrder::natural);
    // 36 characters is the length of a UUID written with hyphens; the given "x" would have length
    // 1.
    EXPECT_EQ(odd.levels[0].id.size(), 36u); // a level without a real id gets a new one
    EXPECT_EQ(odd.itemOrder, def.itemOrder);
    EXPECT_EQ(odd.pinnedFirst, def.pinnedFirst);
    // From done, later, done a single entry remains: the unknown status is skipped and the repeat
    // is merged.
    EXPECT_EQ(odd.filter.hiddenStatuses, std::vector<WorkspaceStatus>{WorkspaceStatus::Done});
    EXPECT_EQ(SidebarDefinition::decode(json::parse("{}")).levels, def.levels);
    EXPECT_FALSE(SidebarDefinition::tryDecode(json::parse("[1]")));

    SidebarAppearance a;
    a.hiddenRowInfo = {RowInfo::host};
    a.hiddenFolders = {FolderKind::workspace};
    EXPECT_EQ(SidebarAppearance::decode(a.encode()), a);
    // The shown folders are the kinds that are not hidden, so hiding workspace folders leaves the
    // project ones.
    EXPECT_EQ(a.shownFolders(), std::set<FolderKind>{FolderKind::project});
    EXPECT_EQ(SidebarAppearance::decode(json::parse("{}")), SidebarAppearance{});
    // "hosts" is not a known name (the known one is "host") and is skipped while "unity" stays.
    // The number given for hiddenFolders does not make the whole decode fail.
    auto partly = SidebarAppearance::decode(json::parse(R"({"hiddenRowInfo":["hosts","unity"],"hiddenFolders":7})"));
    ASSERT_TRUE(partly);
    EXPECT_EQ(partly->hiddenRowInfo, std::set<RowInfo>{RowInfo::unity});
    EXPECT_FALSE(SidebarAppearance::decode(json::parse("3")));
}

// Every signal the directory has: remembering the lines must emit none of them.
struct DirectorySignals {
    // The spies connect when constructed, so signals emitted earlier are not counted.
    QSignalSpy hosts, definition, collapsed, appearance, pairings;
    explicit DirectorySignals(HostDirectory* d)
        : hosts(d, &HostDirectory::hostsChanged), definition(d, &HostDirectory::sidebarDefinitionChanged),
          collapsed(d, &HostDirectory::collapsedGroupsChanged), appearance(d, &HostDirectory::sidebarAppearanceChanged),
          pairings(d, &HostDirectory::pendingPairingsChanged) {}
    // One sum is enough, since the test expects zero from all five.
    int count() const { return static_cast<int>(hosts.count() + definition.count() + collapsed.count() + appearance.count() + pairings.count()); }
};

// Comparing the results of sidebarLines() directly tells whether the same lines object came back;
// comparing through * tells whether the contents match. The test needs both, because a rebuild may
// give equal contents.
TEST_F(Sidebar, LinesAreRememberedUntilAnInputChanges) {
    // Built before the first call, so signals sent while the lines are first put together would be
    // counted too.
    DirectorySignals spies(d.get());
    const auto first = d->sidebarLines();
    ASSERT_FALSE(first->empty());
    // Remembered lines must equal those laid out directly from the current nodes and collapse
    // keys.
    EXPECT_EQ(*first, SidebarLayout::lines(d->sidebarNodes(), d->collapsedGroups()));
    EXPECT_EQ(d->sidebarLines(), first); // the same lines, not built again
    EXPECT_EQ(spies.count(), 0);

    // Every input counts: collapse keys, the definition, the appearance, the hosts' records.
    const std::string done = "status=done";
    d->toggleCollapsed(done);
    const auto collapsed = d->sidebarLines();
    EXPECT_NE(collapsed, first);
    // Collapsing a lane leaves out the rows beneath it, so fewer lines remain.
    EXPECT_LT(collapsed->size(), first->size());
    d->toggleCollapsed(done);
    const auto again = d->sidebarLines();
    // Opening the lane again restores the contents but not the earlier object: the lines are built
    // anew after each change.
    EXPECT_NE(again, collapsed);
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(d->sidebarLines(), again);

    auto tabs = SidebarDefinition::standard();
    tabs.showsTabsInTree = true;
    d->setSidebarDefinition(tabs.encode());
    const auto withTabs = d->sidebarLines();
    EXPECT_NE(withTabs, again);
    // s1 in w1 supplies the chat line that appears once tabs are shown in the tree.
    EXPECT_TRUE(std::any_of(withTabs->begin(), withTabs->end(), [](const SidebarLine& l) { return l.chat(); }));

    SidebarAppearance noFolders;
    noFolders.hiddenFolders = {FolderKind::project};
    d->setSidebarAppearance(noFolders.encode());
    const auto flat = d->sidebarLines();
    EXPECT_NE(flat, withTabs);
    // Gecko lies in the folder "Top", so a folder group would appear here if the appearance were
    // ignored.
    EXPECT_TRUE(std::none_of(flat->begin(), flat->end(),
                             [](const SidebarLine& l) { return l.group() && l.group()->key == GroupKey::folder; }));

    // Works on a copy and sends it as an event, so the change reaches the directory through the
    // host model, as a host's own change would.
    auto moved = b->workspaces().at("v1");
    moved.status = WorkspaceStatus::Review;
    apply(*b, ev::WorkspaceChanged{moved});
    const auto review = d->sidebarLines();
    EXPECT_NE(review, flat);
    EXPECT_TRUE(std::any_of(review->begin(), review->end(),
                            [](const SidebarLine& l) { return l.blockId == "status=review"; }));
    // After the rebuild the new lines are remembered in turn.
    EXPECT_EQ(d->sidebarLines(), review);
}

using SidebarOneHost = FixtureDirectory;

// The expected strings show the tree as group ids with their children in braces. A group's id
// contains the path of the groups above it, so a level that appears or vanishes changes the ids of
// everything below it.
TEST_F(SidebarOneHost, NodesFollowTheShownDefinitionTheLaneOrderAndTheShownFolders) {
    HostSnapshot s;
    auto p1 = project("p1", "gecko");
    p1.folderId = "top";
    s.projects = {p1, project("p2", "web")};
    s.folders = {folder("top", "Top")};
    s.workspaces = {workspace("w1", "p1", "a"), workspace("w2", "p1", "b"), workspace("w3", "p2", "c")};
    // Only w1 and w2 get a status here; w3 keeps the one workspace() gives it and lands in the
    // done lane.
    s.workspaces[0].status = WorkspaceStatus::Doing;
    s.workspaces[1].status = WorkspaceStatus::Review;
    // A partial lane order is completed with the lanes it leaves out.
    s.preferences = UserPreferences{{WorkspaceStatus::Review}, std::nullopt, 5};
    add("local", s);

    // One host: no host level.
    EXPECT_EQ(picture(d->sidebarNodes()),
              "status=review{status=review/folder=Top{status=review/project=local/p1{local/w2}}} "
              "status=doing{status=doing/folder=Top{status=doing/project=local/p1{local/w1}}} "
              "status=done{status=done/project=local/p2{local/w3}}");

    // With project folders hidden, the project groups move up to the lane and the folder part
    // drops out of the picture.
    SidebarAppearance noFolders;
    noFolders.hiddenFolders = {FolderKind::project};
    d->setSidebarAppearance(noFolders.encode());
    EXPECT_EQ(picture(d->sidebarNodes()),
              "status=review{status=review/project=local/p1{local/w2}} status=doing{status=doing/project=local/p1{local/w1}} "
              "status=done{status=done/project=local/p2{local/w3}}");

    // A second host brings the host level back, under every lane.
    HostSnapshot other;
    other.projects = {project("q", "api")};
    other.workspaces = {workspace("v", "q", "x")};
    add("bee", other);
    // In the done lane bee comes before local although it was added second, so hosts are not
    // listed in the order they were added. Folders stay hidden, as the appearance set above still
    // holds.
    EXPECT_EQ(picture(d->sidebarNodes()),
              "status=review{status=review/host=local{status=review/host=local/project=local/p1{local/w2}}} "
              "status=doing{status=doing/host=local{status=doing/host=local/project=local/p1{local/w1}}} "
              "status=done{status=done/host=bee{status=done/host=bee/project=bee/q{bee/v}} "
              "status=done/host=local{status=done/host=local/project=local/p2{local/w3}}}");
    const auto lines = d->sidebarLines();
    // The first block is the review lane, so the flattened lines keep the user's lane order too.
    EXPECT_EQ(SidebarLayout::blocks(*lines).front().lane, WorkspaceStatus::Review);
}

// Chats and panels are given out of order on purpose, so the expected lists check sorting by
// creation time as well as which rows appear.
TEST_F(SidebarOneHost, ChatRowsAreTheWorkspacesTabsWithTheirPanels) {
    using mg_proto::panel::ChatScope;
    using mg_proto::panel::ProjectScope;
    using mg_proto::panel::WorkspaceScope;
    HostSnapshot s;
    s.projects = {project("p1", "gecko")};
    s.workspaces = {workspace("w1", "p1", "a"), workspace("w2", "p1", "b")};
    auto at = [](std::string id, std::int64_t created, bool archived = false) {
        auto c = inWorkspace(std::move(id), "w1", AgentActivity::Idle);
        c.createdAt = created;
        c.archived = archived;
        return c;
    };
    auto running = at("c-new", 3);
    running.runningSubagents = {{"sub1", "Explore"}};
    // Of the four chats three get a row: c-old (1), c-new (3) and c-sel (4). Both c-sel and c-arch
    // are archived, but the layout below selects c-sel, so c-arch alone is dropped.
    s.sessions = {at("c-sel", 4, true), running, at("c-arch", 2, true), at("c-old", 1)};
    // The archived chat the user is looking at keeps its tab, and so its row.
    s.layouts = {LayoutDocument{"workspace:w1", json::Value(nullptr), std::string("session:c-sel")}};
    // pw0 was created at 0 and must come before pw at 1 although it is listed later. pa belongs to
    // the dropped chat c-arch and must turn up nowhere.
    s.panels = {titledPanel("pw", 1, WorkspaceScope{"w1"}), titledPanel("pp", 2, ProjectScope{"p1"}), titledPanel("pc", 3, ChatScope{"c-new"}),
                titledPanel("pw0", 0, WorkspaceScope{"w1"}), titledPanel("pa", 4, ChatScope{"c-arch"}),
                titledPanel("px", 5, WorkspaceScope{"w2"})};
    auto* h = add("local", s);

    const auto chats = sidebarChats(*h, "w1");
    EXPECT_EQ(idsOf(chats), (std::vector<std::string>{"local/c-old", "local/c-new", "local/c-sel"}));
    // Only the panel scoped to this chat; the workspace and project panels are not repeated under
    // it.
    EXPECT_EQ(idsOf(chats[1].panels), std::vector<std::string>{"local/pc"});
    EXPECT_EQ(chats[1].panels[0].title, "pc title");
    EXPECT_EQ(chats[1].panels[0].tab(), WorkspaceTab::agentPanel("pc"));
    EXPECT_EQ(idsOf(chats[1].subagents), std::vector<std::string>{"local/sub1"});
    EXPECT_TRUE(chats[0].panels.empty());
    EXPECT_EQ(chats[2].tab(), WorkspaceTab::session("c-sel"));
    // The workspace's own panels, then its project's; chat panels only under their chat.
    EXPECT_EQ(idsOf(sidebarPanels(*h, "w1")), (std::vector<std::string>{"local/pw0", "local/pw", "local/pp"}));
    // The project's panel pp shows in both workspaces of p1, while px belongs to w2 alone.
    EXPECT_EQ(idsOf(sidebarPanels(*h, "w2")), (std::vector<std::string>{"local/px", "local/pp"}));
    EXPECT_TRUE(sidebarChats(*h, "w2").empty());
    // An unknown workspace gives an empty list and no error.
    EXPECT_TRUE(sidebarPanels(*h, "unknown").empty());

    auto tabs = SidebarDefinition::standard();
    tabs.showsTabsInTree = true;
    d->setSidebarDefinition(tabs.encode());
    const auto item = itemOf(d->sidebarItems(), "local/w1");
    // The item must carry the same rows as the free functions give, so the two ways of asking
    // cannot drift apart unnoticed.
    EXPECT_EQ(item.chats, chats);
    EXPECT_EQ(item.panels, sidebarPanels(*h, "w1"));
    // In the tree the sub-agent hangs under its chat, not twice.
    const auto lines = d->sidebarLines();
    // sub1 belongs to c-new, which has its own line here; listing the workspace's subagents as
    // well would give two.
    EXPECT_EQ(std::count_if(lines->begin(), lines->end(), [](const SidebarLine& l) { return l.subagent(); }), 1);
}

} } // namespace
} // namespace mgkit::testing
