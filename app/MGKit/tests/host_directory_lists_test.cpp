// The directory's lists across hosts over fixture host states: Dashboard, free chats and
// terminals, friends, schedules, section badges and the mobile tabs.
#include <algorithm>
#include <functional>

#include "directory_support.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

// Pinned unless told otherwise, because the Dashboard lists pinned panels; a test passes false for
// a panel that should be left out.
AgentPanel panel(std::string id, std::int64_t at, PanelScope scope, bool pinned = true) {
    AgentPanel p;
    p.id = std::move(id);
    p.createdAt = at;
    p.scope = std::move(scope);
    p.pinned = pinned;
    return p;
}

// Free because no workspace id is set. Creation and last activity start out equal, so a test that
// needs them apart changes one afterwards.
AgentSession freeChat(std::string id, std::int64_t created, bool unread = false, bool archived = false) {
    auto s = chat(std::move(id), AgentActivity::Idle);
    s.createdAt = created;
    s.lastActivityAt = created;
    s.unread = unread;
    s.archived = archived;
    return s;
}

// With just a number the terminal is a free one. Giving it a workspace or a chat that drives it
// takes it out of the free list.
TerminalInfo terminal(std::uint32_t id, std::optional<std::string> workspaceId = std::nullopt,
                      std::optional<std::string> drivenBy = std::nullopt) {
    TerminalInfo t;
    t.id = id;
    t.workspaceId = std::move(workspaceId);
    t.drivenBy = std::move(drivenBy);
    return t;
}

// Works for any item type with an id() method. The ids have the form host/item, so one comparison
// checks both the order and the host of each entry.
template <class Item>
std::vector<std::string> ids(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id());
    return out;
}

using mg_proto::panel::ChatScope;
using mg_proto::panel::ProjectScope;
using mg_proto::panel::WorkspaceScope;

TEST_F(FixtureDirectory, DashboardListsPinnedPanelsOfAllHostsByCreationWithTheirPlaces) {
    EXPECT_TRUE(d->dashboardItems().empty());
    HostSnapshot a, b;
    auto gecko = project("p1", "Gecko");
    gecko.emoji = "🦎";
    a.projects = {gecko};
    // w1 gets no branch and is shown under its id. w2 names a project that is not listed, so just
    // its branch can be shown.
    a.workspaces = {workspace("w1", "p1"), workspace("w2", "p-gone", "fix-login")};
    a.sessions = {freeChat("s1", 1)};
    a.sessions[0].title = "Plan";
    // Deliberately out of order, so the list has to sort. a0 is the oldest at 5 but unpinned, and
    // must not appear on the Dashboard.
    a.panels = {panel("a3", 30, ChatScope{"s1"}), panel("a1", 10, ChatScope{"gone"}), panel("a0", 5, ChatScope{"s1"}, false),
                panel("a4", 20, WorkspaceScope{"w1"}), panel("a5", 40, WorkspaceScope{"w2"})};
    // b1 and a2 share the time 20 with a4 on the other host. By panel id that gives a2, a4, b1, so
    // the second host's a2 comes before the first host's a4.
    b.panels = {panel("b1", 20, ProjectScope{"p9"}), panel("a2", 20, ProjectScope{"p9"})};
    auto* ha = add("local", a);
    add("bee", b);

    // By time across hosts; equal times by panel id, then host order.
    EXPECT_EQ(ids(d->dashboardItems()),
              (std::vector<std::string>{"local/a1", "bee/a2", "local/a4", "bee/b1", "local/a3", "local/a5"}));
    struct Case {
        std::string host, panel;
        QString scope;
    };
    // A chat panel shows the chat's title and a workspace panel the project with the branch, or
    // the branch alone when the project is unknown. A scope whose chat or project is not listed
    // reads "Removed".
    for (const auto& c : std::vector<Case>{{"local", "a3", "Plan"},
                                           {"local", "a1", "Removed"},
                                           {"local", "a4", QString::fromUtf8("🦎 Gecko · w1")},
                                           {"local", "a5", "fix-login"},
                                           {"bee", "b1", "Removed"}}) {
        auto item = d->dashboardItem({c.host, c.panel});
        // Fatal, because the next line dereferences the item.
        ASSERT_TRUE(item) << c.panel;
        EXPECT_EQ(item->scopeTitle(), c.scope) << c.panel;
    }
    EXPECT_EQ(d->dashboardItem({"local", "a1"})->locationTitle(), QString::fromUtf8("local-name · Removed"));
    // An unpinned panel still resolves; unknown ones do not.
    EXPECT_TRUE(d->dashboardItem({"local", "a0"}));
    EXPECT_FALSE(d->dashboardItem({"local", "zz"}));
    EXPECT_FALSE(d->dashboardItem({"nobody", "a1"}));
    EXPECT_EQ(d->dashboardItem({"local", "a4"})->workspace()->id, "w1");
    EXPECT_EQ((FreeTerminalItem{ha, terminal(7)}.id()), "local/terminal-7");
    EXPECT_EQ(DashboardText::pinTitle(true), "Remove from Dashboard");
    EXPECT_EQ(DashboardText::pinSymbol(false), "pin");
}

TEST_F(FixtureDirectory, FreeChatsAndTerminalsMergeAcrossHostsAndResolveBySelection) {
    HostSnapshot a, b;
    // Unread and the most recently created, but inside a workspace, so it must stay out of the
    // free list and out of the unread count.
    auto inWorkspace = freeChat("sw", 50, true);
    inWorkspace.workspaceId = "w1";
    a.sessions = {freeChat("s1", 10, true), freeChat("s2", 30), freeChat("old", 5, true, true), inWorkspace};
    a.sessions[2].lastActivityAt = 100;
    // 3 and 9 are free. 4 belongs to a workspace and 5 is driven by the chat s1, so neither is
    // listed or found as a free terminal.
    a.terminals = {terminal(3), terminal(9), terminal(4, "w1"), terminal(5, std::nullopt, "s1")};
    b.sessions = {freeChat("t1", 30, true), freeChat("t2", 40), freeChat("gone", 1, false, true)};
    b.terminals = {terminal(1)};
    b.info.agents = {{"codex", "Codex"}, {"claude", "Claude"}};
    auto* ha = add("local", a);
    auto* hb = add("bee", b);

    EXPECT_EQ(ha->defaultAgentId(), "claude"); // no agents listed
    // The first agent listed wins, although "claude", the fallback used for the other host, is
    // listed too.
    EXPECT_EQ(hb->defaultAgentId(), "codex");
    // Newest first; the same instant keeps host order.
    EXPECT_EQ(ids(d->freeChatItems()), (std::vector<std::string>{"bee/t2", "local/s2", "bee/t1", "local/s1"}));
    EXPECT_EQ(ids(d->archivedFreeChatItems()), (std::vector<std::string>{"local/old", "bee/gone"}));
    // Unlike chats, terminals are not mixed across hosts: they follow the host order, with the
    // higher number first within a host.
    EXPECT_EQ(ids(d->freeTerminalItems()), (std::vector<std::string>{"local/terminal-9", "local/terminal-3", "bee/terminal-1"}));
    EXPECT_EQ(d->unreadFreeChatCount(), 2); // the archived unread one does not count

    // An archived chat is left out of the main list but can still be opened by its selection. A
    // chat in a workspace cannot be reached this way.
    EXPECT_TRUE(d->freeChatItem({"local", "old"}));
    EXPECT_FALSE(d->freeChatItem({"local", "sw"}));
    EXPECT_FALSE(d->freeChatItem({"nobody", "s1"}));
    EXPECT_TRUE(d->freeTerminalItem({"local", 3}));
    EXPECT_FALSE(d->freeTerminalItem({"local", 4}));
    EXPECT_FALSE(d->freeTerminalItem({"local", 5})); // driven by a chat
    EXPECT_EQ(d->freeChatItem({"bee", "t1"})->selection(), (FreeChatSelection{"bee", "t1"}));
    EXPECT_EQ(freeChatKindFrom("terminal"), FreeChatKind::terminal);
    // The spelling has to match exactly; the capital letter gives no kind.
    EXPECT_FALSE(freeChatKindFrom("Chat"));
}

TEST_F(FixtureDirectory, CurrentLoginOfAWorkspaceIsTheLoginOfItsSelectedChatTab) {
    HostSnapshot a;
    a.projects = {project("p1", "api")};
    a.workspaces = {workspace("w1", "p1", "main"), workspace("w2", "p1", "other"), workspace("w3", "p1", "term")};
    // The chat's account is the value to be found. It is reached from the workspace through the
    // selected tab "session:s1", not by searching the workspace's chats.
    auto tabbed = freeChat("s1", 1);
    tabbed.workspaceId = "w1";
    tabbed.accountId = "acct-2";
    a.sessions = {tabbed};
    // Layouts live under "workspace:" and the id; one stored under the bare id is not the workspace's.
    a.layouts = {LayoutDocument{"workspace:w1", mg_proto::json::Value(nullptr), std::string("session:s1")},
                 LayoutDocument{"w2", mg_proto::json::Value(nullptr), std::string("session:s1")},
                 LayoutDocument{"workspace:w3", mg_proto::json::Value(nullptr), std::string("terminal:4")}};
    add("local", a);
    // The context names a host and a workspace and leaves the last field empty, so the login has
    // to come from the workspace's selected tab.
    auto at = [&](const char* w) { return d->currentLogin(LoginContext{std::string("local"), std::string(w), std::nullopt}); };
    EXPECT_EQ(at("w1"), (ClaudeLoginRef{"local", std::string("acct-2")}));
    // Without a layout of its own, w2 falls back to the host's login without an account. So does
    // w3, whose selected tab is a terminal.
    EXPECT_EQ(at("w2"), (ClaudeLoginRef{"local", std::nullopt}));
    EXPECT_EQ(at("w3"), (ClaudeLoginRef{"local", std::nullopt}));
}

TEST_F(FixtureDirectory, MoveTargetsLeaveOutScheduleWorktreesAndSortAsFilesDo) {
    HostSnapshot a;
    a.projects = {project("p1", "api")};
    // The schedule id marks this as a run's worktree. It is missing from the full list, and
    // searching for its name does not bring it back.
    auto run = workspace("w-run", "p1", "run-1");
    run.scheduleId = "sc";
    // feature-10 stands before feature-9 here, and plain text order would keep it so, since "1"
    // sorts before "9". The expected order compares the numbers as numbers.
    a.workspaces = {workspace("w10", "p1", "feature-10"), workspace("w9", "p1", "feature-9"), run,
                    workspace("wx", "p-gone", "Other")};
    auto* h = add("local", a);
    auto titles = [&](const QString& q) {
        std::vector<QString> out;
        for (const auto& t : h->moveTargets(q)) out.push_back(t.title);
        return out;
    };
    const std::vector<QString> all{QString::fromUtf8("api · feature-9"), QString::fromUtf8("api · feature-10"), "Other"};
    EXPECT_EQ(titles(""), all);
    // Spaces and tabs around the query are dropped, so a blank query lists everything, as the
    // empty one does.
    EXPECT_EQ(titles("  \t "), all);
    // Case is ignored and a part of the title is enough: "feature-1" is contained in feature-10
    // but not in feature-9.
    EXPECT_EQ(titles("FEATURE-1"), (std::vector<QString>{QString::fromUtf8("api · feature-10")}));
    EXPECT_EQ(titles("run"), std::vector<QString>{});
    EXPECT_EQ(titles("other\n"), std::vector<QString>{}); // a line break is not trimmed
    // front() needs a match, which "Other" provides. The id is the bare workspace id without a
    // host, because the list comes from one host's model.
    EXPECT_EQ(h->moveTargets("oth").front().id(), "wx");
}

// The key does not affect the order. Tests set it to the host's letter, to see whose copy of a
// friend survived the merge.
mg_proto::friends::Friend friendOf(std::string handle, std::string key = "k") {
    mg_proto::friends::Friend f;
    f.handle = std::move(handle);
    f.accountKey = std::move(key);
    return f;
}

FriendRequest request(std::string id) {
    FriendRequest r;
    r.id = std::move(id);
    return r;
}

// Friends and requests are filled in even without an account, so a test can check that such a
// host's entries are ignored.
FriendsState friendsState(bool account, std::vector<mg_proto::friends::Friend> friends, std::vector<FriendRequest> incoming) {
    FriendsState s;
    if (account) s.account = mg_proto::friends::Account{"me", std::nullopt, "pk"};
    s.friends = std::move(friends);
    s.incoming = std::move(incoming);
    return s;
}

// A chat that a friend started on this host. The origin must be set before its handle is written,
// and the prompts are numbered from "0" so their ids differ within the chat.
AgentSession friendsChat(std::string id, std::string handle, std::int64_t at, int pending) {
    auto s = chat(std::move(id), AgentActivity::Idle);
    s.lastActivityAt = at;
    s.friend_ = mg_proto::friends::FriendOrigin{};
    s.friend_->handle = std::move(handle);
    for (int i = 0; i < pending; ++i) s.friend_->pendingPrompts.push_back({std::to_string(i), {}});
    return s;
}

TEST_F(FixtureDirectory, FriendsMergeOverConnectedAccountHostsAndTheBadgeCountsEveryHost) {
    HostSnapshot a, b, c, none;
    // zed and r1 exist on both connected hosts, so the merge has duplicates to drop: friends by
    // handle, requests by id.
    a.friends = friendsState(true, {friendOf("zed", "a"), friendOf("Bob", "a")}, {request("r1")});
    a.sessions = {friendsChat("f1", "zed", 10, 2)};
    b.friends = friendsState(true, {friendOf("zed", "b"), friendOf("amy", "b")}, {request("r1"), request("r2")});
    // The other side of a friend chat: it lives in the host's friends state and not among its
    // sessions. The sender lookups below find it and the owner lookups do not.
    FriendChat mine;
    mine.session = chat("m1", AgentActivity::Idle);
    mine.handle = "zed";
    b.friends->chats = {mine};
    c.friends = friendsState(true, {friendOf("cat")}, {request("r3")}); // connecting: not an account host
    c.sessions = {friendsChat("f2", "amy", 20, 1)};
    auto* ha = add("local", a);
    auto* hb = add("bee", b);
    auto* hc = add("cee", c, ConnectionState::connecting());
    // Connected but without any friends state, so it has no account and can be the target of a
    // copy.
    auto* hn = add("dee", none);

    // A host needs both a connection and an account to count. The third is still connecting and
    // the fourth has no account.
    EXPECT_EQ(d->accountHosts(), (std::vector<HostModel*>{ha, hb}));
    EXPECT_EQ(d->friendsHost(), ha);
    EXPECT_EQ(d->account()->handle, "me");
    std::vector<std::string> handles;
    for (const auto& f : d->friends()) handles.push_back(f.handle + ":" + f.accountKey);
    EXPECT_EQ(handles, (std::vector<std::string>{"Bob:a", "amy:b", "zed:a"})); // code point order, earlier host wins
    EXPECT_EQ(d->friendNamed("amy")->accountKey, "b");
    EXPECT_FALSE(d->friendNamed("cat"));
    // r1 is held by both hosts and counts once, which leaves r1 and r2. r3 belongs to the host
    // that is still connecting.
    EXPECT_EQ(d->incomingRequests().size(), 2u);
    // Two requests, plus the prompts waiting on every host, connected or not.
    EXPECT_EQ(d->friendsBadge(), 2 + 2 + 1);
    EXPECT_EQ(d->friendsSectionBadge(), SectionBadge::counting(5));

    // Newest first, with the chat of the connecting host included: owner chats do not depend on
    // the connection as friends and requests do.
    EXPECT_EQ(ids(d->ownerFriendChats(std::nullopt)), (std::vector<std::string>{"cee/f2", "local/f1"}));
    EXPECT_EQ(ids(d->ownerFriendChats(std::string("zed"))), (std::vector<std::string>{"local/f1"}));
    EXPECT_EQ(ids(d->senderFriendChats("zed")), (std::vector<std::string>{"bee/m1"}));
    EXPECT_TRUE(d->senderFriendChats("nobody").empty());
    // The two kinds of chat have separate lookups, and the host must match as well: m1 is found as
    // a sender chat on "bee" and nowhere else.
    EXPECT_TRUE(d->ownerFriendChat("local", "f1"));
    EXPECT_FALSE(d->ownerFriendChat("local", "m1"));
    EXPECT_TRUE(d->senderFriendChat("bee", "m1"));
    EXPECT_FALSE(d->senderFriendChat("local", "m1"));

    EXPECT_EQ(d->accountSource(*ha), nullptr); // holds one already
    // Of the two account hosts the first one is offered as the source.
    EXPECT_EQ(d->accountSource(*hn), ha);
    // Without a connection the copy fails before anything is sent.
    try {
        // These hosts were filled from snapshots, so their state says connected while no
        // connection exists behind it. The call has to throw, and getting past it is reported as a
        // failure.
        await(d->copyAccount(ha, hn));
        ADD_FAILURE() << "the copy went through";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The connection closed.");
    }
    (void)hc;
}

TEST_F(FixtureDirectory, FriendsWithoutAnyAccountHostStillCountPendingPrompts) {
    HostSnapshot a;
    // The friend and the request are there but the account is not, so both are ignored. The three
    // waiting prompts belong to a chat, and they still count.
    a.friends = friendsState(false, {friendOf("zed")}, {request("r1")});
    a.sessions = {friendsChat("f1", "zed", 10, 3)};
    add("local", a);
    EXPECT_TRUE(d->accountHosts().empty());
    EXPECT_FALSE(d->friendsHost());
    EXPECT_FALSE(d->account());
    EXPECT_TRUE(d->friends().empty());
    EXPECT_TRUE(d->incomingRequests().empty());
    EXPECT_EQ(d->friendsBadge(), 3);
}

// The target defaults to a new worktree per run, and the project is "p1" whether or not the host
// lists such a project.
Schedule schedule(std::string id, std::string name, std::optional<std::int64_t> archivedAt = std::nullopt) {
    Schedule s;
    s.id = std::move(id);
    s.settings.name = std::move(name);
    s.settings.projectId = "p1";
    s.settings.target = mg_proto::schedule::NewWorktreeTarget{};
    s.archivedAt = archivedAt;
    return s;
}

// The schedule id is what makes a chat a run. The workspace id keeps it out of the free chats, and
// no test here lists that workspace.
AgentSession run(std::string id, std::string scheduleId, std::int64_t created, bool unread = false,
                 AgentActivity activity = AgentActivity::Idle) {
    auto s = chat(std::move(id), activity);
    s.workspaceId = "w-run";
    s.scheduleId = std::move(scheduleId);
    s.createdAt = created;
    s.unread = unread;
    return s;
}

TEST_F(FixtureDirectory, SchedulesListHostAfterHostByNameAndArchivedByArchiveTime) {
    HostSnapshot a, b;
    a.projects = {project("p1", "api")};
    a.workspaces = {workspace("w1", "p1", "fix-login")};
    // Build 10 comes before Build 9 so that the list has to sort by number within the name. The
    // third schedule is archived at 100.
    a.schedules = {schedule("s10", "Build 10"), schedule("s9", "Build 9"), schedule("old", "Old", 100)};
    a.schedules[0].settings.target = mg_proto::schedule::WorkspaceTarget{"w1"};
    a.schedules[1].settings.target = mg_proto::schedule::WorkspaceTarget{"w-gone"};
    // Three runs belong to s9, created at 1, 3 and 2, with the newest already read. r3 is unread
    // but belongs to the archived schedule, so it must not count.
    a.sessions = {run("r1", "s9", 1, true), run("r2", "s9", 3), run("r3", "old", 2, true), run("r4", "s9", 2, true)};
    b.schedules = {schedule("a", "Alpha"), schedule("late", "Late", 200)};

    {
        // One host: no host part in the location.
        add("local", a);
        auto items = d->scheduleItems();
        ASSERT_EQ(ids(items), (std::vector<std::string>{"local/s9", "local/s10"}));
        // The schedule's workspace is not listed, and the text says so instead of leaving a gap.
        EXPECT_EQ(d->location(items[0]), QString::fromUtf8("api · Removed workspace"));
    }
    add("bee", b);
    // Fetched again, since the location now needs the host name to tell the two hosts apart.
    auto items = d->scheduleItems();
    // "Alpha" would lead a list sorted by name as a whole. It comes last because names are
    // compared within a host.
    EXPECT_EQ(ids(items), (std::vector<std::string>{"local/s9", "local/s10", "bee/a"}));
    // Archived schedules do mix across hosts, the latest archived first: 200 before 100.
    EXPECT_EQ(ids(d->archivedScheduleItems()), (std::vector<std::string>{"bee/late", "local/old"}));
    EXPECT_EQ(d->location(items[1]), QString::fromUtf8("api · fix-login · local-name"));
    // This host lists no projects, so "p1" has no name here even though the other host has a
    // project with that id.
    EXPECT_EQ(d->location(items[2]), QString::fromUtf8("Unknown · New worktree per run · bee-name"));
    EXPECT_TRUE(d->scheduleItem("local", "old"));
    EXPECT_FALSE(d->scheduleItem({"nobody", "old"}));

    // Runs of the archived schedule count nowhere.
    EXPECT_EQ(d->scheduleRuns().size(), 3u);
    EXPECT_EQ(d->unreadRunCount(), 2);
    // The newest run by creation, r2, stays on its own and the others fold behind it, newest
    // first: r4 at 2, then r1 at 1.
    auto folded = items[0].foldedRuns();
    EXPECT_EQ(folded.latest->id, "r2");
    ASSERT_EQ(folded.earlier.size(), 2u);
    EXPECT_EQ(folded.earlier[0].id, "r4");
    // r1 and r4 are unread. r2 is read, so the count for the whole schedule is also 2.
    EXPECT_EQ(folded.unreadEarlierCount(), 2);
    EXPECT_EQ(items[0].unreadRunCount(), 2);
    // A single run is the latest one, so its unread mark does not count among the earlier runs.
    FoldedRuns one(std::vector{run("x", "s", 1, true)});
    EXPECT_EQ(one.unreadEarlierCount(), 0);
    EXPECT_FALSE(FoldedRuns(std::vector<AgentSession>{}).latest);

    // A run is placed as a run on the selection's host, whatever workspace the selection names.
    EXPECT_EQ(d->place("r1", {"local", "w-other"}), ChatPlace::asRun({"local", "r1"}));
    // An id that is not known as a run falls back to the workspace of the selection.
    EXPECT_EQ(d->place("nope", {"local", "w1"}), ChatPlace::inWorkspace({"local", "w1"}));
    EXPECT_TRUE(d->hasProjects());
    EXPECT_EQ(ScheduleText::earlierRuns(1), "1 earlier run");
    EXPECT_EQ(ScheduleText::earlierRuns(0), "0 earlier runs");
    EXPECT_EQ(ScheduleText::seconds(30), "30 s");
}

TEST_F(FixtureDirectory, WithoutHostsEveryListIsEmptyAndEveryBadgeNone) {
    EXPECT_TRUE(d->scheduleItems().empty());
    EXPECT_TRUE(d->archivedScheduleItems().empty());
    EXPECT_EQ(d->unreadRunCount(), 0);
    EXPECT_FALSE(d->hasUnseenCheckFailure());
    EXPECT_FALSE(d->hasProjects());
    // Has to complete when there is nothing to mark, without waiting for a host.
    await(d->markAllRunsRead());
    const std::vector<MobileTab> order{MobileTab::workspaces, MobileTab::chats, MobileTab::inbox,
                                       MobileTab::schedules, MobileTab::dashboard, MobileTab::friends};
    auto tabs = d->mobileTabs();
    // Fatal on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(tabs.size(), order.size());
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i].tab, order[i]);
        EXPECT_EQ(tabs[i].badge, SectionBadge::none());
        EXPECT_EQ(tabs[i].states, StateStack());
    }
}

TEST_F(FixtureDirectory, BadgesAndStacksFollowUnreadChatsRunsAndCheckFailures) {
    HostSnapshot a, b;
    a.schedules = {schedule("s1", "One")};
    // Both free chats are unread, and the second is turned to working on the next line. The run
    // has failed but is already read.
    a.sessions = {freeChat("c1", 1, true), freeChat("c2", 2, true), run("r1", "s1", 1, false, AgentActivity::Error)};
    a.sessions[1].activity = AgentActivity::Working;
    b.sessions = {freeChat("c3", 3, true)};
    auto* ha = add("local", a);
    add("bee", b);
    // An unread chat counts while it works too, so c1, c2 and c3 make 3.
    EXPECT_EQ(d->mobileTab(MobileTab::chats).badge, SectionBadge::counting(3));
    // c2 works and gives "doing". c1 and c3 are idle and unread, and together they give a single
    // "review" icon.
    EXPECT_EQ(d->chatsStates(), (StateStack{StateIcon::doing, StateIcon::review}));
    // A read run that failed raises nothing.
    EXPECT_EQ(d->schedulesBadge(), SectionBadge::none());
    // The state still shows the failure, although the badge above stays empty because the run was
    // read.
    EXPECT_EQ(d->mobileTab(MobileTab::schedules).states, StateStack{StateIcon::failed});

    a.sessions[2].unread = true;
    // Editing the snapshot does nothing by itself; restoring it hands the host the new state.
    ha->restore(a, ConnectionState::connected());
    EXPECT_EQ(d->schedulesBadge(), SectionBadge::attention());

    // The run is still unread but no longer failed, so the badge goes from attention to a plain
    // count.
    a.sessions[2].activity = AgentActivity::Idle;
    ha->restore(a, ConnectionState::connected());
    EXPECT_EQ(d->schedulesBadge(), SectionBadge::counting(1));

    // A failed check that nobody has seen raises attention by itself, with no unread run left.
    a.schedules[0].checkFailureUnseen = true;
    a.sessions[2].unread = false;
    ha->restore(a, ConnectionState::connected());
    EXPECT_EQ(d->mobileTab(MobileTab::schedules).badge, SectionBadge::attention());
}

// The section buttons' badges and states across two hosts are kept as their chats change; after
// each change they are what a walk over every host's chats, schedules and requests gives.
TEST_F(FixtureDirectory, SectionBadgesAndStatesFollowEachChangeOfEveryHostsChats) {
    namespace ev = mg_proto::messages::events;
    HostSnapshot a, b;
    // The second schedule is archived at 5, so its unread run r2 must not count. As loaded, the
    // badges are 1 for chats (c1), 1 for runs (u1) and 3 for friends: one request and two prompts.
    a.schedules = {schedule("s1", "One"), schedule("s2", "Two", 5)};
    a.sessions = {freeChat("c1", 1, true), run("r1", "s1", 1), run("r2", "s2", 2, true), friendsChat("f1", "zed", 1, 2)};
    a.friends = friendsState(true, {friendOf("zed")}, {request("q1")});
    b.schedules = {schedule("t1", "Three")};
    b.sessions = {freeChat("d1", 2), run("u1", "t1", 3, true)};
    auto* ha = add("local", a);
    auto* hb = add("bee", b);
    // The event is written to JSON and read back, so it passes through the same decoding as one
    // that arrives from a host.
    auto apply = [](HostModel* h, auto e) { h->apply(HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{e}))); };
    // Starts from the chat as the model holds it now, so edits from earlier steps are kept. The id
    // must exist, since at() throws otherwise.
    auto changed = [&](HostModel* h, const std::string& id, const std::function<void(AgentSession&)>& edit) {
        auto c = h->sessions().at(id);
        edit(c);
        apply(h, ev::SessionChanged{c});
    };
    // Replaces the second host's whole state, so d1, u1 and g1 disappear without a removal event
    // and the kept totals have to drop them.
    HostSnapshot again;
    again.schedules = {schedule("t1", "Three")};
    again.sessions = {freeChat("d2", 4, true), run("u2", "t1", 5, false, AgentActivity::Error), friendsChat("f2", "amy", 2, 1)};
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The steps build on one another and must run in this order: c2 has to be added before it can
    // work, and c1 has to enter a workspace before it moves between two. The first step changes
    // nothing and checks the loaded state.
    const Step steps[] = {
        {"as loaded", [] {}},
        {"a free chat added", [&] { apply(ha, ev::SessionChanged{freeChat("c2", 3, true)}); }},
        {"one working", [&] { changed(ha, "c2", [](auto& c) { c.activity = AgentActivity::Working; }); }},
        {"moved into a workspace", [&] { changed(ha, "c1", [](auto& c) { c.workspaceId = "w1"; }); }},
        {"moved between workspaces", [&] { changed(ha, "c1", [](auto& c) { c.workspaceId = "w2"; }); }},
        {"moved out again", [&] { changed(ha, "c1", [](auto& c) { c.workspaceId.reset(); }); }},
        {"a free chat removed", [&] { apply(ha, ev::SessionRemoved{"c2"}); }},
        {"a run read", [&] { changed(hb, "u1", [](auto& c) { c.unread = false; }); }},
        {"a run failed unread", [&] { changed(ha, "r1", [](auto& c) { c.activity = AgentActivity::Error; c.unread = true; }); }},
        {"that run read", [&] { changed(ha, "r1", [](auto& c) { c.unread = false; }); }},
        {"a run of the archived schedule", [&] { changed(hb, "u1", [](auto& c) { c.unread = true; }); apply(ha, ev::SessionChanged{run("r3", "s2", 4, true)}); }},
        {"a schedule's check failed", [&] { auto sc = schedule("s1", "One"); sc.checkFailureUnseen = true; apply(ha, ev::ScheduleChanged{sc}); }},
        {"the failure seen", [&] { apply(ha, ev::ScheduleChanged{schedule("s1", "One")}); }},
        {"prompts queued", [&] { changed(ha, "f1", [](auto& c) { c.friend_->pendingPrompts.push_back({"x", {}}); }); }},
        {"a friend's chat on the other host", [&] { apply(hb, ev::SessionChanged{friendsChat("g1", "zed", 3, 1)}); }},
        {"the other host's list replaced", [&] { hb->restore(again, ConnectionState::connected()); }},
        {"a friend's chat removed", [&] { apply(ha, ev::SessionRemoved{"f1"}); }},
    };
    for (const auto& step : steps) {
        step.act();
        // Rebuilt from nothing after each step, so an error in a kept total shows up at the step
        // that caused it, whose name is printed.
        std::vector<AgentSession> free, runs;
        bool attention = false;
        int pending = 0;
        for (auto* h : d->hosts()) {
            for (const auto& [id, sc] : h->schedules()) attention = attention || (!sc.archivedAt && sc.checkFailureUnseen);
            for (const auto& [id, s] : h->sessions()) {
                if (!s.workspaceId && !s.archived) free.push_back(s);
                if (s.friend_) pending += static_cast<int>(s.friend_->pendingPrompts.size());
                // A chat without a schedule gets end(), the same value as an unknown schedule, so
                // the next line skips both with one test.
                auto sc = s.scheduleId ? h->schedules().find(*s.scheduleId) : h->schedules().end();
                // Must come after the free chats and prompts are collected: those count for chats
                // that are no runs too.
                if (sc == h->schedules().end() || sc->second.archivedAt) continue;
                runs.push_back(s);
                // A failure raises attention while it is unread; once the run is read, just its
                // state icon remains.
                attention = attention || (s.activity == AgentActivity::Error && s.unread);
            }
        }
        auto unread = [](const std::vector<AgentSession>& chats) {
            return static_cast<int>(std::count_if(chats.begin(), chats.end(), [](const auto& c) { return c.unread; }));
        };
        EXPECT_EQ(d->chatsBadge(), SectionBadge::counting(unread(free))) << step.name;
        EXPECT_EQ(d->chatsStates(), stateStack(free)) << step.name;
        EXPECT_EQ(d->unreadRunCount(), unread(runs)) << step.name;
        // Attention takes the place of the number, however many runs are unread.
        EXPECT_EQ(d->schedulesBadge(), attention ? SectionBadge::attention() : SectionBadge::counting(unread(runs))) << step.name;
        EXPECT_EQ(d->schedulesStates(), stateStack(runs)) << step.name;
        // The requests are taken from the directory, so this line checks the prompt total. After
        // the last step it is 1 + 1 = 2: request q1 and the prompt in f2.
        EXPECT_EQ(d->friendsBadge(), static_cast<int>(d->incomingRequests().size()) + pending) << step.name;
    }
}

} } // namespace
} // namespace mgkit::testing
