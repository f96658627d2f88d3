// Shared preferences, saved sidebar views and the sidebar's row actions against two real mgd
// daemons, each checked on the daemon's side.
#include <filesystem>

#include "directory_support.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;

using LiveViews = TwoLiveHosts;

// Checks that one edit reaches both daemons and that the updatedAt stamp decides which copy wins.
// The daemons are polled rather than read once, because an edit returns before either host has
// stored it.
TEST_F(LiveViews, LaneEditsReachEveryConnectedHostStampedAfterTheNewestCopy) {
    const auto start = d->userPreferences();
    // A clock behind the newest copy: the edit is stamped one after it.
    d->wallClock = [] { return std::int64_t(5); };
    d->moveLane(WorkspaceStatus::Doing, WorkspaceStatus::Doing); // onto itself: nothing
    d->moveLane(WorkspaceStatus::Doing, -1);                    // before the first: nothing
    EXPECT_EQ(d->userPreferences(), start);

    // Dropping Done on Doing puts Done in Doing's place, which is the front of the starting order.
    d->moveLane(WorkspaceStatus::Done, WorkspaceStatus::Doing);
    const auto edited = d->userPreferences();
    // The larger of the clock and the old stamp plus one wins. With the clock at 5, an old stamp
    // of 0 gives 5, while an old stamp of 1000 gives 1001, so a slow clock can't make an edit look
    // older than what it replaces.
    EXPECT_EQ(edited.updatedAt, std::max<std::int64_t>(5, start.updatedAt + 1));
    EXPECT_EQ(lanes(edited).front(), WorkspaceStatus::Done);
    for (auto* daemon : {&local, &remote})
        ASSERT_TRUE(spinUntil([&] { return ask<UserPreferences>(*daemon, HostRequest::preferencesGet) == edited; }));

    d->wallClock = {};
    d->setArchiveAfter(std::nullopt);
    // Changing one preference must carry the others along: the lane order set above has to
    // survive, and the stamp must rise again.
    ASSERT_TRUE(spinUntil([&] {
        auto p = ask<UserPreferences>(remote, HostRequest::preferencesGet);
        return !p.archiveAfterSecs && p.laneOrder == edited.laneOrder && p.updatedAt > edited.updatedAt;
    }));

    // A host that comes back with an older copy is brought up to date when it reports it.
    const auto newest = d->userPreferences();
    remote.stop();
    // The model has to notice the loss first, otherwise the later wait could be met by the old
    // connection's state.
    ASSERT_TRUE(spinUntil([&] { return !r->isConnected(); }));
    remote.start();
    // Stamp 1 is older than newest: the first edit was stamped at least 5 and the second one
    // higher still.
    ask<UserPreferences>(remote, HostRequest::preferencesSet(UserPreferences{{}, 60, 1}));
    r->reconnect();
    ASSERT_TRUE(spinUntil([&] { return ask<UserPreferences>(remote, HostRequest::preferencesGet) == newest; }, 60s));
}

// Views belong to the primary host, here the local one, so the remote daemon's list must stay
// empty throughout.
TEST_F(LiveViews, ViewsAreSavedAppliedAndRemovedOnThePrimaryHost) {
    EXPECT_EQ(d->primaryHost(), l);
    SidebarDefinition mine{{GroupLevel::make(GroupKey::tag, GroupOrder::name)}, ItemOrder::name, false, {}, true};
    d->setSidebarDefinition(mine.encode());
    await(d->saveCurrentView("Tags"));
    // The first view must be back in the directory's list before the second is saved, since the
    // sort orders expected below are 0 and then 1.
    ASSERT_TRUE(spinUntil([&] { return d->savedViews().size() == 1u; }));
    // A null definition takes the sidebar back to its standard form, so the second view is saved
    // from something other than mine.
    d->setSidebarDefinition(json::Value());
    await(d->saveCurrentView("Standard"));
    ASSERT_TRUE(spinUntil([&] { return d->savedViews().size() == 2u; }));
    auto views = ask<std::vector<SidebarViewRecord>>(local, HostRequest::viewsList);
    ASSERT_EQ(views.size(), 2u);
    auto tags = *std::find_if(views.begin(), views.end(), [](const auto& v) { return v.name == "Tags"; });
    auto standard = *std::find_if(views.begin(), views.end(), [](const auto& v) { return v.name == "Standard"; });
    EXPECT_EQ(tags.sortOrder, 0);
    EXPECT_EQ(standard.sortOrder, 1);
    EXPECT_EQ(tags.id.size(), 36u);
    EXPECT_TRUE(ask<std::vector<SidebarViewRecord>>(remote, HostRequest::viewsList).empty());

    // The current definition is null by now, so equality with mine shows that it survived
    // encoding, storage on the host and decoding.
    d->apply(tags);
    EXPECT_EQ(d->definition(), mine);
    // A definition that is an array does not read, and applying it must leave the current one in
    // place instead of resetting the sidebar.
    auto broken = tags;
    broken.definition = json::parse(R"(["levels"])");
    d->apply(broken);
    EXPECT_EQ(d->definition(), mine);

    await(d->removeView(tags));
    ASSERT_TRUE(spinUntil([&] { return d->savedViews().size() == 1u; }));
    EXPECT_EQ(ask<std::vector<SidebarViewRecord>>(local, HostRequest::viewsList).size(), 1u);
}

TEST_F(LiveViews, RowActionsChangeTheProjectOrOrderOnItsOwnHost) {
    const auto p = await(r->addProject(repo("one")));
    SidebarGroup group;
    group.key = GroupKey::project;
    group.hostId = r->id();
    group.projectId = p.id;
    // Fetches the list from the daemon on every call, so each check sees the stored project and
    // not the model's copy. The project must be listed, because the search result is dereferenced
    // directly.
    auto project = [&] {
        auto all = ask<std::vector<Project>>(remote, HostRequest::projectsList);
        return *std::find_if(all.begin(), all.end(), [&](const Project& x) { return x.id == p.id; });
    };
    await(d->rename(group, "  Pretty  "));
    EXPECT_EQ(project().displayName, "Pretty");
    // The name is trimmed first, so blanks alone become empty, and an empty name removes the
    // custom one.
    await(d->rename(group, "   "));
    EXPECT_FALSE(project().displayName);
    await(d->setEmoji(ProjectEmojiChoice::chosen("🐢"), group));
    EXPECT_EQ(project().emoji, "🐢");
    await(d->setEmoji(ProjectEmojiChoice{}, group));
    EXPECT_FALSE(project().emoji);
    await(d->setEmoji(ProjectEmojiChoice{ProjectEmojiChoice::Case::automatic, {}}, group));

    const auto a = await(r->createWorkspace(p.id, "a", std::nullopt));
    const auto b = await(r->createWorkspace(p.id, "b", std::nullopt));
    // The row for b must have reached the sidebar before it can serve as a drop target.
    ASSERT_TRUE(spinUntil([&] { return d->sidebarItem({r->id(), b.id}).has_value(); }));
    auto target = *d->sidebarItem({r->id(), b.id});
    // Another host's row takes nothing.
    d->move(WorkspaceSelection{l->id(), a.id}, target);
    // The moved row gets an order one below the target's: with b at 7, a lands at 6. The target is
    // a copy taken before the move, so the number compared against stays fixed.
    d->move(WorkspaceSelection{r->id(), a.id}, target);
    ASSERT_TRUE(spinUntil([&] { return r->workspaces().at(a.id).manualOrder == target.workspace.manualOrder - 1; }));
}

} } // namespace
} // namespace mgkit::testing
