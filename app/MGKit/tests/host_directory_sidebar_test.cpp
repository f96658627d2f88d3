// The sidebar's items and row questions, and the search results' menu values, over fixture
// host states.
#include "directory_support.hpp"

namespace mgkit::testing {
namespace {

namespace json = mg_proto::json;

AgentSession inWorkspace(std::string id, std::string workspaceId, AgentActivity a, bool unread = false) {
    auto s = chat(std::move(id), a);
    s.workspaceId = std::move(workspaceId);
    s.unread = unread;
    return s;
}

const SidebarItem& itemOf(const std::vector<SidebarItem>& items, const std::string& id) {
    auto it = std::find_if(items.begin(), items.end(), [&](const SidebarItem& i) { return i.id() == id; });
    if (it == items.end()) throw std::runtime_error("no item " + id);
    return *it;
}

struct Sidebar : FixtureDirectory {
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
        auto run = workspace("w-run", "p1", "run");
        run.scheduleId = "sc";
        sa.workspaces = {workspace("w1", "p1", "main"), workspace("w2", "p-gone", "lost"), run};
        sa.workspaces[0].folderId = std::nullopt;
        auto scheduled = inWorkspace("s-run", "w1", AgentActivity::Error, true);
        scheduled.scheduleId = "sc";
        auto friends = inWorkspace("s-friend", "w1", AgentActivity::NeedsInput, true);
        friends.friend_ = mg_proto::friends::FriendOrigin{};
        auto working = inWorkspace("s1", "w1", AgentActivity::Working);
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
    const auto& lost = itemOf(items, "local/w2");
    EXPECT_EQ(lost.projectName, "Unknown");
    EXPECT_FALSE(lost.projectEmoji);
    EXPECT_FALSE(lost.projectPinned);

    auto def = SidebarDefinition::standard();
    def.showsTabsInTree = true;
    d->setSidebarDefinition(def.encode());
    const auto withTabs = itemOf(d->sidebarItems(), "local/w1");
    ASSERT_EQ(withTabs.chats.size(), 1u);
    EXPECT_EQ(withTabs.chats[0].sessionId, "s1");
    EXPECT_EQ(withTabs.subagents.size(), 1u);
    EXPECT_EQ(d->workspace({"bee", "v1"})->branch, "feat");
    EXPECT_FALSE(d->workspace({"bee", "nope"}));
}

TEST_F(Sidebar, CollapseKeysToggleAndPersist) {
    const auto item = itemOf(d->sidebarItems(), "bee/v1");
    d->toggleTree(item);
    EXPECT_TRUE(d->collapsedGroups().contains("tree:bee/v1"));
    EXPECT_TRUE(d->isTreeFolded(item));
    SidebarGroup g;
    g.id = "status=doing";
    d->toggleCollapsed(g);
    d->toggleTree(item);
    EXPECT_EQ(d->collapsedGroups(), std::set<std::string>{"status=doing"});
    HostDirectory again("t", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
    EXPECT_EQ(again.collapsedGroups(), std::set<std::string>{"status=doing"});
}

TEST_F(Sidebar, HostNamesShowOnlyWithSeveralHostsAndWhereNoLevelNamesTheHost) {
    const auto items = d->sidebarItems();
    const auto& local = itemOf(items, "local/w1");
    const auto& remote = itemOf(items, "bee/v1");
    SidebarGroup remoteProject;
    remoteProject.key = GroupKey::project;
    remoteProject.hostId = "bee";
    remoteProject.hostName = "bee-name";
    auto localProject = remoteProject;
    localProject.hostId = "local";
    auto strangerProject = remoteProject;
    strangerProject.hostId = "stranger";

    // The standard definition groups by host with two hosts.
    EXPECT_TRUE(d->showsHosts());
    EXPECT_FALSE(d->hostLabel(remoteProject));
    EXPECT_EQ(d->detail(remote), SidebarItemDetail{});

    SidebarDefinition byProject{{GroupLevel::make(GroupKey::project, GroupOrder::name)}, ItemOrder::recent, true, {}, false};
    d->setSidebarDefinition(byProject.encode());
    EXPECT_EQ(d->hostLabel(remoteProject), "bee-name");
    EXPECT_FALSE(d->hostLabel(localProject));
    EXPECT_EQ(d->hostLabel(strangerProject), "bee-name"); // an unknown host is not the local one
    EXPECT_EQ(d->detail(remote), SidebarItemDetail{});
    auto tracked = remote;
    tracked.isTracked = true;
    EXPECT_EQ(d->detail(tracked).project, "web");

    SidebarDefinition byStatus{{GroupLevel::make(GroupKey::status, GroupOrder::natural)}, ItemOrder::recent, true, {}, false};
    d->setSidebarDefinition(byStatus.encode());
    EXPECT_EQ(d->detail(remote), (SidebarItemDetail{QStringLiteral("web"), false, QStringLiteral("bee-name")}));
    EXPECT_EQ(d->detail(local), (SidebarItemDetail{QStringLiteral("Gecko"), true, std::nullopt}));

    SidebarAppearance hidden;
    hidden.hiddenRowInfo = {RowInfo::host, RowInfo::unity};
    EXPECT_TRUE(d->unityState(local));
    d->setSidebarAppearance(hidden.encode());
    EXPECT_FALSE(d->showsHosts());
    EXPECT_FALSE(d->detail(remote).host);
    EXPECT_FALSE(d->unityState(local));
}

TEST_F(Sidebar, SearchResultsResolveToTheSidebarsOwnMenuValues) {
    using T = SearchTarget;
    auto group = d->projectGroup(T{T::Workspace{{"local", "w1"}}});
    ASSERT_TRUE(group);
    EXPECT_EQ(group->id, "project=local/p1");
    EXPECT_EQ(group->key, GroupKey::project);
    EXPECT_EQ(group->title, "Gecko");
    EXPECT_EQ(group->hostName, "local-name");
    ASSERT_EQ(group->children.size(), 1u);
    EXPECT_EQ(group->children[0].item()->id(), "local/w1");
    // A schedule run's worktree has neither menu nor group.
    EXPECT_FALSE(d->menuTarget(T{T::Workspace{{"local", "w-run"}}}));
    EXPECT_FALSE(d->projectGroup(T{T::Workspace{{"local", "w-run"}}}));

    auto chatTarget = d->menuTarget(T{T::Chat{{"local", "whatever"}, "s1", 4}});
    ASSERT_TRUE(chatTarget);
    EXPECT_EQ(std::get<SearchMenuTarget::Chat>(chatTarget->value).session.id, "s1");
    EXPECT_FALSE(d->menuTarget(T{T::Chat{{"local", "w1"}, "removed", std::nullopt}}));
    EXPECT_FALSE(d->menuTarget(T{T::FreeChat{{"local", "s1"}, std::nullopt}})); // in a workspace
    EXPECT_FALSE(d->menuTarget(T{T::Setting{"general"}}));
    EXPECT_FALSE(d->projectGroup(T{T::Setting{"general"}}));
}

TEST(SidebarValues, DefinitionsAndAppearancesReadBackAndRefuseMissingKeys) {
    auto def = SidebarDefinition::standard();
    EXPECT_EQ(SidebarDefinition::decode(def.encode()), def);
    EXPECT_EQ(SidebarDefinition::standard(), def); // the same level ids every time
    EXPECT_EQ(def.shown(1).levels.size(), 3u);
    EXPECT_EQ(def.shown(2), def);
    auto without = def.encode();
    auto& o = without.as_object();
    o.erase(std::remove_if(o.begin(), o.end(), [](const auto& m) { return m.key == "showsTabsInTree"; }), o.end());
    EXPECT_FALSE(SidebarDefinition::tryDecode(without));
    EXPECT_FALSE(SidebarDefinition::tryDecode(json::parse(R"({"levels":[{"id":"x","key":"status","order":"natural"}],
        "itemOrder":"recent","pinnedFirst":true,"filter":{"hiddenStatuses":[],"hideMainCheckouts":false},"showsTabsInTree":false})")));

    SidebarAppearance a;
    a.hiddenRowInfo = {RowInfo::host};
    a.hiddenFolders = {FolderKind::workspace};
    EXPECT_EQ(SidebarAppearance::decode(a.encode()), a);
    EXPECT_EQ(a.shownFolders(), std::set<FolderKind>{FolderKind::project});
    EXPECT_FALSE(SidebarAppearance::decode(json::parse("{}")));
    EXPECT_FALSE(SidebarAppearance::decode(json::parse(R"({"hiddenRowInfo":["hosts"],"hiddenFolders":[]})")));
}

} // namespace
} // namespace mgkit::testing
