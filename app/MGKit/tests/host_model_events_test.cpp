// The host model's event application, journal merging, alerts, restore and derived queries,
// fed with messages as the host sends them. Friends, schedules' runs and panels are not all served
// by the daemon yet, so their events are written here in the host's own form.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace ev = mg_proto::messages::events;
namespace json = mg_proto::json;
using Event = mg_proto::messages::Event;

// The record's name, Studio, is what the connection notice shows further down, while the host's
// own name comes from its info.
HostRecord localRecord() { return HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true}; }

// A model that is never started: state enters it through apply(), restore() and the journal calls,
// and what it raises is collected in the three lists.
struct Fixture : ::testing::Test {
    HostModel m{localRecord(), mg_crypto::KeyPair::generate(), "mgkit test"};
    std::vector<std::pair<std::string, SessionAlert>> alerts;
    std::vector<FriendAlert> friendAlerts;
    std::vector<std::string> inboxAlerts;

    // The callbacks are set before a test applies anything, so the lists hold each alert from the
    // first event on, in the order raised.
    Fixture() {
        m.onSessionAlert = [this](const AgentSession& s, SessionAlert a) { alerts.emplace_back(s.id, a); };
        m.onFriendAlert = [this](const FriendAlert& a) { friendAlerts.push_back(a); };
        m.onInboxMessage = [this](const InboxMessage& i) { inboxAlerts.push_back(i.id); };
    }

    // Every event goes through the host's wire form and the app's reader.
    void apply(std::string_view name, const std::string& data) {
        // Takes the name and data as raw text, so that unknown kinds and data that does not read
        // can be sent too. std::get throws if the text was not read as an event, which fails the
        // test.
        auto text = "{\"type\":\"event\",\"event\":{\"name\":\"" + std::string(name) + "\",\"data\":" + data + "}}";
        auto message = readHostMessage(text);
        m.apply(std::get<HostEvent>(message));
    }
    template <class E>
    void apply(const E& e) {
        // Goes through the JSON value and back, so a field lost in writing or reading would show
        // in the model's state.
        m.apply(HostEvent::read(json::to_value(Event{e})));
    }
    // A held chat edited and sent back as the host's change of it.
    void changed(const std::string& id, const std::function<void(AgentSession&)>& edit) {
        // Edits a copy. The held record has to keep its old state until the event arrives, because
        // alerts and indexes depend on the difference between the two. at() throws for a chat that
        // is not held.
        auto c = m.sessions().at(id);
        edit(c);
        apply(ev::SessionChanged{c});
    }
};

// The title follows the id, so the chat "free" is called "Chat free"; the label of a terminal
// opened by it expects that text.
AgentSession chat(std::string id, AgentActivity a = AgentActivity::Idle) {
    AgentSession s;
    s.id = std::move(id);
    s.agentId = "claude";
    s.title = "Chat " + s.id;
    s.activity = a;
    return s;
}

JournalItem item(std::string session, std::int64_t seq) {
    JournalItem i;
    i.sessionId = std::move(session);
    i.seq = seq;
    i.at = seq * 10;
    i.body = mg_proto::domain::journal::TurnEnded{};
    return i;
}

std::vector<std::int64_t> seqs(const std::vector<JournalItem>& items) {
    std::vector<std::int64_t> out;
    for (const auto& i : items) out.push_back(i.seq);
    return out;
}

// Both ends are included: items("c", 1, 3) gives 1, 2 and 3, and a start beyond the end gives an
// empty list.
std::vector<JournalItem> items(std::string session, std::int64_t from, std::int64_t to) {
    std::vector<JournalItem> out;
    for (auto s = from; s <= to; ++s) out.push_back(item(session, s));
    return out;
}

// Shows which changes tell observers: a changed record does even when equal, a removal does only
// when something was held, and a whole value does only when it differs.
TEST_F(Fixture, TablesFollowChangesAndRemovals) {
    int projectSignals = 0;
    QObject::connect(&m, &HostModel::projectsChanged, [&] { ++projectSignals; });
    Project p;
    p.id = "p1";
    p.name = "site";
    apply(ev::ProjectChanged{p});
    apply(ev::ProjectChanged{p}); // the same record again still tells its observers
    EXPECT_EQ(projectSignals, 2);
    EXPECT_EQ(m.projects().size(), 1u);
    apply(ev::ProjectRemoved{"p1"});
    apply(ev::ProjectRemoved{"p1"});
    EXPECT_TRUE(m.projects().empty());
    // Two from the changes and one from the first removal; the second removal found nothing to
    // remove.
    EXPECT_EQ(projectSignals, 3);

    TerminalInfo t;
    t.id = 7;
    t.title = "zsh";
    apply(ev::TerminalChanged{t});
    EXPECT_TRUE(m.terminals().contains(7));
    apply(ev::TerminalRemoved{7});
    EXPECT_TRUE(m.terminals().empty());

    int viewSignals = 0;
    QObject::connect(&m, &HostModel::viewsChanged, [&] { ++viewSignals; });
    // The model starts with no views, so an empty value is equal to the one it holds.
    apply(ev::ViewsChanged{{}});
    EXPECT_EQ(viewSignals, 0); // an equal whole value tells nobody

    // Updates of the info before any info is held are dropped; unknown kinds are ignored.
    apply("hostUpdateChanged", R"({"install":"tarball","phase":"idle","downloaded":0,"downloadSize":0})");
    EXPECT_FALSE(m.info());
    apply("somethingNew", R"({"x":1})");
    // A known kind whose data does not read is skipped without ending anything.
    apply("projectChanged", R"({"id":"p2"})");
    EXPECT_TRUE(m.projects().empty());
}

// Alerts come from comparing a chat's activity before and after an event, so each chat here is
// first sent in one state and then moved to another.
TEST_F(Fixture, SessionAlertsFollowTheActivityChange) {
    // Applied before its run appears: whether the run's end raises an alert depends on the
    // schedule's setting for new runs.
    Schedule quiet;
    quiet.id = "quiet";
    quiet.settings.newRuns = mg_proto::schedule::ScheduleNewRuns::Read;
    apply(ev::ScheduleChanged{quiet});

    auto a = chat("a", AgentActivity::NeedsInput);
    apply(ev::SessionChanged{a}); // first seen: no alert
    // Going from needing input to working raises nothing. The next step, from working to idle,
    // gives the one "finished" alert of this chat.
    a.activity = AgentActivity::Working;
    apply(ev::SessionChanged{a});
    a.activity = AgentActivity::Idle;
    apply(ev::SessionChanged{a});
    apply(ev::SessionChanged{a}); // idle again: nothing

    auto run = chat("run", AgentActivity::Working);
    run.scheduleId = "quiet";
    apply(ev::SessionChanged{run});
    run.activity = AgentActivity::Idle;
    apply(ev::SessionChanged{run}); // a run of a schedule whose runs are read: no alert

    auto fromFriend = chat("f", AgentActivity::Working);
    fromFriend.friend_ = mg_proto::friends::FriendOrigin{"ana", mg_proto::friends::AccessLevel::Read, {}};
    apply(ev::SessionChanged{fromFriend});
    fromFriend.activity = AgentActivity::Error;
    apply(ev::SessionChanged{fromFriend}); // a friend's chat failing: no alert
    fromFriend.activity = AgentActivity::NeedsInput;
    // One event carries two changes. The activity goes from error to needing input, which is a
    // session alert, and a prompt is queued, which is a friend alert; neither may hide the other.
    fromFriend.friend_->pendingPrompts.push_back(QueuedPrompt{"q1", {}});
    apply(ev::SessionChanged{fromFriend}); // needs input alerts; the new prompt too

    // The exact list also proves what is missing: nothing for the run, for the friend's failure or
    // for a chat seen for the first time.
    const std::vector<std::pair<std::string, SessionAlert>> expected{{"a", SessionAlert::finished},
                                                                     {"f", SessionAlert::needsInput}};
    EXPECT_EQ(alerts, expected);
    ASSERT_EQ(friendAlerts.size(), 1u);
    EXPECT_EQ(friendAlerts[0].kind, FriendAlert::Case::promptAwaitingApproval);
    EXPECT_EQ(friendAlerts[0].prompt->id, "q1");

    // A new unread message alerts once. Its change to read is the same id again and raises
    // nothing.
    InboxMessage msg;
    msg.id = "m1";
    msg.sessionId = "a";
    apply(ev::InboxMessageChanged{msg});
    msg.read = true;
    apply(ev::InboxMessageChanged{msg});
    EXPECT_EQ(inboxAlerts, std::vector<std::string>{"m1"});
    EXPECT_EQ(m.unreadInboxCount(), 0);
}

// Friend requests are compared with the state before. r1 came with the first state, so only r2 and
// r3 alert, in their order in the list.
TEST_F(Fixture, FriendRequestsAndFriendChats) {
    FriendsState s;
    s.incoming.push_back(FriendRequest{"r1", std::string("ana"), std::nullopt, 1});
    apply(ev::FriendsChanged{s}); // the first state raises nothing
    s.incoming.push_back(FriendRequest{"r2", std::string("bo"), std::nullopt, 2});
    s.incoming.push_back(FriendRequest{"r3", std::string("cy"), std::nullopt, 3});
    apply(ev::FriendsChanged{s});
    ASSERT_EQ(friendAlerts.size(), 2u);
    EXPECT_EQ(friendAlerts[0].request->id, "r2");
    EXPECT_EQ(friendAlerts[1].request->id, "r3");

    FriendChat fc{chat("fc", AgentActivity::Working), "ana", "h1", "Ana's Mac", "p", "site"};
    apply(ev::FriendChatChanged{fc}); // new: appended, no alert
    // A friend's own chat asking for input raises nothing here. The following change to idle gives
    // the third alert, although the chat was not working just before.
    fc.session.activity = AgentActivity::NeedsInput;
    apply(ev::FriendChatChanged{fc});
    fc.session.activity = AgentActivity::Idle;
    apply(ev::FriendChatChanged{fc});
    ASSERT_EQ(friendAlerts.size(), 3u);
    EXPECT_EQ(friendAlerts[2].kind, FriendAlert::Case::chatDone);
    EXPECT_EQ(friendAlerts[2].alert, SessionAlert::finished);
    ASSERT_TRUE(m.friendChat("fc"));

    // A friend's chat keeps its journal in the same table as other chats, so appending works
    // alike, and removing the chat has to drop the journal with it.
    m.setJournal(JournalPage{items("fc", 1, 2), false, {}}, "fc");
    apply(ev::FriendJournalAppended{item("fc", 3)});
    EXPECT_EQ(seqs(m.journals().at("fc")), (std::vector<std::int64_t>{1, 2, 3}));
    apply(ev::FriendChatRemoved{"fc"});
    EXPECT_FALSE(m.friendChat("fc"));
    EXPECT_FALSE(m.journals().contains("fc"));
}

// An appended item is taken when it is newer than the last one held. With 1 to 4 held, a second 4
// and an old 2 change nothing, while 7 is kept although 5 and 6 are missing.
TEST_F(Fixture, AppendingToHeldJournals) {
    m.setJournal(JournalPage{items("c", 1, 3), false, {}}, "c");
    apply(ev::JournalAppended{item("c", 4)});
    apply(ev::JournalAppended{item("c", 4)}); // a repeat
    apply(ev::JournalAppended{item("c", 2)}); // an old one
    EXPECT_EQ(seqs(m.journals().at("c")), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // A gap keeps the item (the reload it starts needs a connection, which this model lacks).
    apply(ev::JournalAppended{item("c", 7)});
    EXPECT_EQ(seqs(m.journals().at("c")), (std::vector<std::int64_t>{1, 2, 3, 4, 7}));
    // A chat whose journal is not held keeps nothing; one being loaded buffers.
    apply(ev::JournalAppended{item("other", 1)});
    EXPECT_FALSE(m.journals().contains("other"));
    // Marks the load as begun, which is why item 5 is kept aside instead of being dropped like the
    // one of "other". The page with 3 and 4 then comes in, and 5 joins behind it.
    m.beginJournalLoad("loading");
    apply(ev::JournalAppended{item("loading", 5)});
    m.setJournal(JournalPage{items("loading", 3, 4), true, {}}, "loading");
    EXPECT_EQ(seqs(m.journals().at("loading")), (std::vector<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(m.journalStarts().at("loading"), 3);
    EXPECT_TRUE(m.journalsWithEarlier().contains("loading"));

    // A removed chat takes its journal and commands along.
    apply(ev::SessionChanged{chat("c")});
    apply(ev::SessionCommandsChanged{"c", {}});
    apply(ev::SessionRemoved{"c"});
    EXPECT_FALSE(m.journals().contains("c"));
    EXPECT_FALSE(m.sessionCommands().contains("c"));
    EXPECT_FALSE(m.sessions().contains("c"));
}

// A chat's journal version is what lets a transcript skip comparing a long reply item by item:
// it must change with every change, stay while nothing changes, and never come back.
TEST_F(Fixture, AJournalsVersionChangesWithItAndNeverComesBack) {
    // Has two journals, so the last check can see that a restore gives a version to each chat it
    // carries, not just to the one being followed.
    HostSnapshot snapshot;
    snapshot.journals["c"] = items("c", 1, 2);
    snapshot.journals["d"] = items("d", 1, 1);
    struct Step {
        const char* name;
        std::function<void()> act;
        bool changes;
    };
    // The steps build on each other and must stay in this order. The repeated item needs item 4
    // from the step before, the same restore needs the first one, and the last step loads the very
    // content of the first step and must still get a new number.
    const Step steps[] = {
        {"a loaded page", [&] { m.setJournal(JournalPage{items("c", 1, 3), false, {}}, "c"); }, true},
        {"an appended item", [&] { apply(ev::JournalAppended{item("c", 4)}); }, true},
        {"a repeated item", [&] { apply(ev::JournalAppended{item("c", 4)}); }, false},
        {"another chat's item", [&] { m.setJournal(JournalPage{items("o", 1, 1), false, {}}, "o"); }, false},
        {"a restore", [&] { m.restore(snapshot, ConnectionState::connecting()); }, true},
        {"the same restore", [&] { m.restore(snapshot, ConnectionState::connecting()); }, false},
        {"the chat removed", [&] { apply(ev::SessionRemoved{"c"}); }, true},
        {"the first page again", [&] { m.setJournal(JournalPage{items("c", 1, 3), false, {}}, "c"); }, true},
    };
    // Holds each number the chat has had, starting with the one from before any journal was held.
    // insert() reports false for a number seen before, so a version that comes back fails even if
    // it differs from the last one.
    std::set<std::uint64_t> seen{m.journalVersion("c")};
    for (const auto& step : steps) {
        // Read anew for each step, so a step that should change nothing is compared with the state
        // right before it, not with the start.
        const auto before = m.journalVersion("c");
        step.act();
        const auto now = m.journalVersion("c");
        if (step.changes)
            EXPECT_TRUE(seen.insert(now).second) << step.name << ": " << now;
        else
            EXPECT_EQ(now, before) << step.name;
    }
    // The restore gave the other chat of the snapshot a version of its own too.
    EXPECT_NE(m.journalVersion("d"), 0u);
}

// The free chats' order, unread count and states, the archived free chats and the chats of each
// workspace are kept as the chat table changes; after each change they are what a walk over every
// chat gives.
TEST_F(Fixture, FreeChatsFollowEachChangeOfTheChatTable) {
    // Builds a chat with the two fields that decide where it is listed: the creation time orders
    // it, and the workspace, when there is one, takes it out of the free chats.
    auto at = [](std::string id, std::int64_t created, std::optional<std::string> workspace = std::nullopt) {
        auto c = chat(std::move(id));
        c.createdAt = created;
        c.workspaceId = std::move(workspace);
        return c;
    };
    HostSnapshot first;
    first.sessions = {at("a", 10), at("w", 20, "w1"), at("b", 30)};
    // This is w, which lies in a workspace. It must not count as unread among the free chats until
    // a later step moves it out.
    first.sessions[1].unread = true;
    HostSnapshot second;
    // Both chats have the same time, so their order rests on the tie rule: the chat table is
    // walked by id, which puts y before z.
    second.sessions = {at("z", 5), at("y", 5)};
    second.sessions[0].unread = true;
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // Each step starts from what the earlier ones left. c and d share the time 40 to test ties, a
    // goes from oldest to newest with 50, and e enters w2, moves to w1, becomes a run and is kept
    // again.
    const Step steps[] = {
        {"a snapshot", [&] { m.restore(first, ConnectionState::connected()); }},
        {"a new chat", [&] { apply(ev::SessionChanged{at("c", 40)}); }},
        {"a new chat of the same time", [&] { apply(ev::SessionChanged{at("d", 40)}); }},
        {"made unread", [&] { changed("a", [](auto& c) { c.unread = true; }); }},
        {"changed twice the same", [&] { changed("a", [](auto& c) { c.unread = true; }); }},
        {"working", [&] { changed("b", [](auto& c) { c.activity = AgentActivity::Working; }); }},
        {"asking", [&] { changed("c", [](auto& c) { c.activity = AgentActivity::NeedsInput; c.unread = true; }); }},
        {"asleep", [&] { changed("d", [](auto& c) { c.sleeping = true; }); }},
        {"read", [&] { changed("a", [](auto& c) { c.unread = false; }); }},
        {"its time moved", [&] { changed("a", [](auto& c) { c.createdAt = 50; }); }},
        {"moved into a workspace", [&] { changed("c", [](auto& c) { c.workspaceId = "w1"; }); }},
        {"moved out of one", [&] { changed("w", [](auto& c) { c.workspaceId.reset(); }); }},
        {"a workspace chat made unread", [&] { changed("c", [](auto& c) { c.unread = true; }); }},
        {"a new chat in a workspace", [&] { apply(ev::SessionChanged{at("e", 60, "w2")}); }},
        {"moved between workspaces", [&] { changed("e", [](auto& c) { c.workspaceId = "w1"; }); }},
        {"a schedule's run in a workspace", [&] { changed("e", [](auto& c) { c.scheduleId = "s1"; }); }},
        {"the run kept", [&] { changed("e", [](auto& c) { c.scheduleId.reset(); }); }},
        {"archived", [&] { changed("b", [](auto& c) { c.archived = true; }); }},
        {"unarchived", [&] { changed("b", [](auto& c) { c.archived = false; }); }},
        {"removed", [&] { apply(ev::SessionRemoved{"w"}); }},
        {"removed again", [&] { apply(ev::SessionRemoved{"w"}); }},
        {"a workspace chat removed", [&] { apply(ev::SessionRemoved{"c"}); }},
        {"another snapshot", [&] { m.restore(second, ConnectionState::connected()); }},
        {"the same snapshot", [&] { m.restore(second, ConnectionState::connected()); }},
    };
    // A reader that follows the index by its changes, asked after each step: the chats it holds
    // are the index's, and only a replaced table makes it walk again.
    std::set<const AgentSession*> followed;
    // Taken before the first step, so that step too is asked for as a change since a known number.
    std::uint64_t seen = m.freeChatIndex().changedAt();
    for (const auto& step : steps) {
        step.act();
        // No value means that the changes cannot tell the difference and the reader has to walk
        // the index again. That is not the same as an empty list, which means nothing happened.
        if (const auto changes = m.freeChatIndex().changesSince(seen)) {
            // The order of the changes matters, since an edited chat is reported as gone and then
            // as come. Checking insert and erase catches a chat that came twice or left without
            // being there.
            for (const auto& c : *changes)
                if (c.came) EXPECT_TRUE(followed.insert(c.session).second) << step.name;
                else EXPECT_EQ(followed.erase(c.session), 1u) << step.name;
        } else {
            // The step's name is part of the check: only steps with "snapshot" in their name may
            // force a new walk. Keep the word when renaming one, and out of the names of other
            // steps.
            EXPECT_TRUE(std::string_view(step.name).find("snapshot") != std::string_view::npos) << step.name;
            followed.clear();
            for (const auto& e : m.freeChatIndex().order()) followed.insert(e.session);
        }
        // Moved on after the changes are taken in, so the next step asks for just its own.
        seen = m.freeChatIndex().changedAt();
        std::set<const AgentSession*> held;
        for (const auto& e : m.freeChatIndex().order()) held.insert(e.session);
        EXPECT_EQ(followed, held) << step.name;
        // The expected answer is worked out from the chat table alone, without the index, so that
        // a mistake in keeping the index cannot hide in both sides.
        std::vector<AgentSession> walked;
        for (const auto& [id, s] : m.sessions())
            if (!s.workspaceId && !s.archived) walked.push_back(s);
        // Newest first. The sort is stable and the table is walked by id, so c and d, both at 40,
        // stay in that order.
        std::stable_sort(walked.begin(), walked.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
        std::vector<std::string> want, got;
        for (const auto& s : walked) want.push_back(s.id);
        for (const auto& s : m.freeChats()) got.push_back(s.id);
        EXPECT_EQ(got, want) << step.name;
        const auto& index = m.freeChatIndex();
        EXPECT_EQ(index.size(), walked.size()) << step.name;
        EXPECT_EQ(index.unread(), std::count_if(walked.begin(), walked.end(), [](const auto& s) { return s.unread; })) << step.name;
        // The states are compared as a whole with those of the walked chats, so working, asking
        // and sleeping chats each have to be taken out of the old state and put into the new one.
        EXPECT_EQ(index.states(), stateStack(walked)) << step.name;
        std::vector<std::string> archivedWant, archivedGot;
        std::map<std::string, std::vector<const AgentSession*>> byWorkspace;
        for (const auto& [id, s] : m.sessions()) {
            if (!s.workspaceId && s.archived) archivedWant.push_back(id);
            // A workspace lists neither runs of schedules nor friends' chats, so e drops out while
            // it has a schedule id and returns when the id is cleared. Being archived is not asked
            // about here.
            if (s.workspaceId && !s.scheduleId && !s.friend_) byWorkspace[*s.workspaceId].push_back(&s);
        }
        for (const auto& s : m.archivedFreeChats()) archivedGot.push_back(s.id);
        EXPECT_EQ(archivedGot, archivedWant) << step.name;
        // Compared before the loop below, whose lookups add empty entries for w1 and w2. The
        // model's map has no entry for a workspace without such chats.
        EXPECT_EQ(m.sessionPointersByWorkspace(), byWorkspace) << step.name;
        for (const char* w : {"w1", "w2"}) {
            std::vector<std::string> in;
            for (const auto& s : m.sessionsIn(w)) in.push_back(s.id);
            std::vector<const AgentSession*> want = byWorkspace[w];
            // Oldest first, the opposite of the free chats.
            std::stable_sort(want.begin(), want.end(), [](auto* a, auto* b) { return a->createdAt < b->createdAt; });
            std::vector<std::string> wantIds;
            for (const auto* s : want) wantIds.push_back(s->id);
            EXPECT_EQ(in, wantIds) << step.name << " " << w;
            EXPECT_EQ(m.hasUnread(w), std::any_of(want.begin(), want.end(), [](auto* s) { return s->unread; }))
                << step.name << " " << w;
        }
    }
    // The second snapshot is held now, and of its two chats only z is unread.
    EXPECT_EQ(m.freeChatIndex().unread(), 1);
    // The changes are kept for a while, not for ever; a number older than the index is not its.
    const auto before = m.freeChatIndex().changedAt();
    // Each edit of z gives two changes, one gone and one come, so 16 edits make the 32 expected
    // below. They are still within what the index keeps.
    for (int i = 0; i < 16; ++i) changed("z", [](auto& c) { c.unread = !c.unread; });
    ASSERT_TRUE(m.freeChatIndex().changesSince(before));
    EXPECT_EQ(m.freeChatIndex().changesSince(before)->size(), 32u);
    EXPECT_TRUE(m.freeChatIndex().changesSince(m.freeChatIndex().changedAt())->empty());
    // Brings the total to 160 changes since `before`. The oldest are no longer kept, and the index
    // must say so rather than return an incomplete list.
    for (int i = 0; i < 64; ++i) changed("z", [](auto& c) { c.unread = !c.unread; });
    EXPECT_FALSE(m.freeChatIndex().changesSince(before));
    // A new index cannot account for a number taken from another one and gives no value, but it
    // does answer for its own current number.
    FreeChatIndex later;
    EXPECT_FALSE(later.changesSince(before));
    EXPECT_TRUE(later.changesSince(later.changedAt()));
}

// The runs of schedules and the chats friends started are kept as the chat table changes; after
// each change every question over them answers what a walk over every chat and schedule gives.
TEST_F(Fixture, RunsAndFriendsChatsFollowEachChangeOfTheChatTable) {
    // A run lies in w1 unless a step moves it. The workspace must make no difference to the
    // questions about runs, which the steps that move r1 check.
    auto runOf = [](std::string id, std::string schedule, std::int64_t created, bool unread = false) {
        auto c = chat(std::move(id));
        c.workspaceId = "w1";
        c.scheduleId = std::move(schedule);
        c.createdAt = created;
        c.unread = unread;
        return c;
    };
    auto friendsChat = [](std::string id, std::string handle, std::int64_t active, int pending) {
        auto c = chat(std::move(id));
        c.lastActivityAt = active;
        // The prompts are filled in below, with as many entries as asked for; the sum over
        // friends' chats is one of the compared answers.
        c.friend_ = mg_proto::friends::FriendOrigin{std::move(handle), mg_proto::friends::AccessLevel::Read, {}};
        for (int i = 0; i < pending; ++i) c.friend_->pendingPrompts.push_back(QueuedPrompt{std::to_string(i), {}});
        return c;
    };
    auto scheduleOf = [](std::string id, bool archived) {
        Schedule sc;
        sc.id = std::move(id);
        if (archived) sc.archivedAt = 1;
        return sc;
    };
    // s2 is archived, so its unread run r2 is found when s2 is asked for by id but is not in the
    // count over all schedules.
    HostSnapshot first;
    first.schedules = {scheduleOf("s1", false), scheduleOf("s2", true)};
    first.sessions = {runOf("r1", "s1", 10), runOf("r2", "s2", 20, true), friendsChat("f1", "ann", 5, 2), chat("c")};
    // r8 belongs to s1, which this snapshot does not have. Of the two unread runs only r9 has a
    // schedule that is held and active, so the final count is 1.
    HostSnapshot second;
    second.schedules = {scheduleOf("s2", false)};
    second.sessions = {runOf("r9", "s2", 1, true), runOf("r8", "s1", 2, true), friendsChat("f9", "bob", 1, 1)};
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The steps change either side of the link. Some edit the chats, others archive, restore or
    // remove a schedule without touching its runs, and the answers have to follow both.
    const Step steps[] = {
        {"a snapshot", [&] { m.restore(first, ConnectionState::connected()); }},
        {"a new run", [&] { apply(ev::SessionChanged{runOf("r3", "s1", 30, true)}); }},
        {"a run read", [&] { changed("r3", [](auto& c) { c.unread = false; }); }},
        {"a run made unread", [&] { changed("r1", [](auto& c) { c.unread = true; }); }},
        {"a run of another schedule", [&] { changed("r3", [](auto& c) { c.scheduleId = "s2"; }); }},
        {"a run moved between workspaces", [&] { changed("r1", [](auto& c) { c.workspaceId = "w2"; }); }},
        {"a run out of every workspace", [&] { changed("r1", [](auto& c) { c.workspaceId.reset(); }); }},
        {"a chat made a run", [&] { changed("c", [](auto& c) { c.scheduleId = "s1"; c.unread = true; }); }},
        {"a run kept", [&] { changed("r3", [](auto& c) { c.scheduleId.reset(); }); }},
        {"its schedule archived", [&] { apply(ev::ScheduleChanged{scheduleOf("s1", true)}); }},
        {"its schedule back", [&] { apply(ev::ScheduleChanged{scheduleOf("s1", false)}); }},
        {"the other schedule gone", [&] { apply(ev::ScheduleRemoved{"s2"}); }},
        {"a new friend's chat", [&] { apply(ev::SessionChanged{friendsChat("f2", "bob", 9, 1)}); }},
        {"prompts queued", [&] { changed("f1", [](auto& c) { c.friend_->pendingPrompts.push_back(QueuedPrompt{"x", {}}); }); }},
        {"prompts taken", [&] { changed("f2", [](auto& c) { c.friend_->pendingPrompts.clear(); }); }},
        {"another friend's", [&] { changed("f2", [](auto& c) { c.friend_->handle = "ann"; }); }},
        {"newer activity", [&] { changed("f1", [](auto& c) { c.lastActivityAt = 50; }); }},
        {"no friend's any more", [&] { changed("f1", [](auto& c) { c.friend_.reset(); }); }},
        {"a friend's chat removed", [&] { apply(ev::SessionRemoved{"f2"}); }},
        {"a run removed", [&] { apply(ev::SessionRemoved{"r1"}); }},
        {"another snapshot", [&] { m.restore(second, ConnectionState::connected()); }},
        {"the same snapshot", [&] { m.restore(second, ConnectionState::connected()); }},
    };
    auto idsOf = [](const std::vector<AgentSession>& chats) {
        std::vector<std::string> out;
        for (const auto& c : chats) out.push_back(c.id);
        return out;
    };
    for (const auto& step : steps) {
        step.act();
        std::vector<AgentSession> active, friends;
        for (const auto& [id, s] : m.sessions()) {
            // A run counts as active only if its schedule is held and not archived. A chat without
            // a schedule, or with one that was removed, ends at end() and is left out.
            auto sc = s.scheduleId ? m.schedules().find(*s.scheduleId) : m.schedules().end();
            if (sc != m.schedules().end() && !sc->second.archivedAt) active.push_back(s);
            if (s.friend_) friends.push_back(s);
        }
        auto unread = [](const std::vector<AgentSession>& chats) {
            return static_cast<int>(std::count_if(chats.begin(), chats.end(), [](const auto& c) { return c.unread; }));
        };
        // Not sorted, so the runs have to come in the order of the chat table, by id.
        EXPECT_EQ(idsOf(m.scheduleRuns()), idsOf(active)) << step.name;
        EXPECT_EQ(m.unreadRunCount(std::nullopt), unread(active)) << step.name;
        // "gone" is never a schedule here and must give an empty list and a count of 0.
        for (const char* schedule : {"s1", "s2", "gone"}) {
            std::vector<AgentSession> runs;
            for (const auto& [id, s] : m.sessions())
                if (s.scheduleId == schedule) runs.push_back(s);
            std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
            EXPECT_EQ(idsOf(m.runsOf(schedule)), idsOf(runs)) << step.name << " " << schedule;
            EXPECT_EQ(m.unreadRunCount(std::string(schedule)), unread(runs)) << step.name << " " << schedule;
        }
        // Ordered by the last activity, not by creation. When f1 moves from 5 to 50 it has to come
        // before f2 at 9.
        std::stable_sort(friends.begin(), friends.end(), [](const auto& a, const auto& b) { return a.lastActivityAt > b.lastActivityAt; });
        EXPECT_EQ(idsOf(m.friendSessions(std::nullopt)), idsOf(friends)) << step.name;
        for (const char* handle : {"ann", "bob"}) {
            std::vector<AgentSession> theirs;
            // Picked from the list already sorted, so one friend's chats keep the order they have
            // among all of them.
            for (const auto& c : friends)
                if (c.friend_->handle == handle) theirs.push_back(c);
            EXPECT_EQ(idsOf(m.friendSessions(std::string(handle))), idsOf(theirs)) << step.name << " " << handle;
        }
        int pending = 0;
        for (const auto& c : friends) pending += static_cast<int>(c.friend_->pendingPrompts.size());
        EXPECT_EQ(m.pendingFriendPrompts(), pending) << step.name;
    }
    EXPECT_EQ(m.unreadRunCount(std::nullopt), 1);
    EXPECT_EQ(m.pendingFriendPrompts(), 1);
}

// The page is the newest part of a journal as the host sees it. What happens to the held items
// depends on whether the two parts touch, and the start and the "earlier" mark have to match the
// outcome.
TEST_F(Fixture, CombiningAPageWithTheHeldJournal) {
    // heldStart is what the restore should give before the page comes in; the last three fields
    // are the journal, start and mark expected afterwards.
    struct Case {
        const char* name;
        std::vector<JournalItem> held;
        std::optional<std::int64_t> heldStart;
        bool heldEarlier;
        JournalPage page;
        std::vector<std::int64_t> journal;
        std::optional<std::int64_t> start;
        bool earlier;
    };
    // In the first case 31 to 49 are missing between the parts, so 1 to 30 go and the page's own
    // start and mark hold. In the second the held part reaches back to 10, so the page's word
    // about something before 50 says nothing new. In the third the mark is cleared along with the
    // start.
    const Case cases[] = {
        {"a page past a hole replaces the held items", items("c", 1, 30), 1, false, {items("c", 50, 60), true, {}},
         [] {
             std::vector<std::int64_t> v;
             for (int i = 50; i <= 60; ++i) v.push_back(i);
             return v;
         }(),
         50, true},
        {"a page inside the held part keeps the older start", items("c", 10, 60), 10, false, {items("c", 50, 55), true, {}},
         [] {
             std::vector<std::int64_t> v;
             for (int i = 10; i <= 60; ++i) v.push_back(i);
             return v;
         }(),
         10, false},
        {"an empty page keeps the items and drops the start", items("c", 1, 3), 1, true, {{}, false, {}}, {1, 2, 3},
         std::nullopt, false},
        {"subagent items join in seq order", items("c", 1, 2), 1, false, {items("c", 3, 4), false, {item("c", 5)}},
         {1, 2, 3, 4, 5}, 1, false},
    };
    for (const auto& c : cases) {
        // A model of its own for each case, so no journal, start or mark carries over from the
        // case before.
        HostModel h{localRecord(), mg_crypto::KeyPair::generate(), "t"};
        HostSnapshot s;
        s.journals["c"] = c.held;
        h.restore(s, ConnectionState::connecting());
        // Set after the restore, which puts a new journal in place; the mark belongs to that
        // journal.
        if (c.heldEarlier) h.setHasEarlier(true, "c");
        ASSERT_EQ(h.journalStarts().contains("c"), c.heldStart.has_value()) << c.name;
        h.setJournal(c.page, "c");
        EXPECT_EQ(seqs(h.journals().at("c")), c.journal) << c.name;
        // A missing start is turned into an empty optional, so that "no start" and a wrong number
        // are both told apart from the expected value.
        auto start = h.journalStarts().contains("c") ? std::optional(h.journalStarts().at("c")) : std::nullopt;
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(h.journalsWithEarlier().contains("c"), c.earlier) << c.name;
    }
}

// The counterpart to dropping updates before any info is held: once a snapshot has brought the
// info, the same kind of event changes it.
TEST_F(Fixture, InfoEventsNeedTheInfo) {
    HostSnapshot s;
    s.info.hostName = "Big Mac";
    s.info.update.install = InstallKind::Tarball;
    m.restore(s, ConnectionState::connected());
    EXPECT_TRUE(m.isConnected());
    EXPECT_EQ(m.hostNameText(), "Big Mac");
    // Uses the name from the app's record, Studio, and not Big Mac, which the host gave for
    // itself.
    EXPECT_EQ(m.connectionNotice(), QStringLiteral("Reconnecting to Studio\u2026"));
    EXPECT_FALSE(m.updateAvailable());
    HostUpdate u = s.info.update;
    u.available = AvailableHostUpdate{};
    u.available->version = "2.0";
    apply(ev::HostUpdateChanged{u});
    ASSERT_TRUE(m.updateAvailable());
    EXPECT_EQ(m.updateAvailable()->version, "2.0");
    // The newer version is still named in the update, but with this kind of install it is no
    // longer offered. The answer depends on both fields.
    u.install = InstallKind::MacApp;
    apply(ev::HostUpdateChanged{u});
    EXPECT_FALSE(m.updateAvailable());
    apply(ev::AgentsChanged{{AgentDefinition{}}});
    EXPECT_EQ(m.agents().size(), 1u);
}

// ---- the derived queries over one fixture host ----

struct Queries : ::testing::Test {
    HostModel m{localRecord(), mg_crypto::KeyPair::generate(), "t"};

    Queries() {
        HostSnapshot s;
        // Known to be absent, which shows later as the false in the controls of the Unity
        // workspace.
        s.info.unityCli = false;
        auto project = [](std::string id, bool unity) {
            Project p;
            p.id = std::move(id);
            p.name = p.id;
            p.isUnity = unity;
            return p;
        };
        s.projects = {project("p", false), project("u", true)};
        auto workspace = [](std::string id, std::string project, bool main, std::int64_t order, std::int64_t created) {
            Workspace w;
            w.id = std::move(id);
            w.projectId = std::move(project);
            w.isMain = main;
            w.manualOrder = order;
            w.createdAt = created;
            return w;
        };
        // A workspace that belongs to a schedule; it has to stay out of the project's list, and
        // panels on it are shown in no workspace.
        auto scheduled = workspace("wrun", "p", false, 0, 1);
        scheduled.scheduleId = "s1";
        s.workspaces = {workspace("w2", "p", false, 2, 5), workspace("w1", "p", false, 1, 3), workspace("wm", "p", true, 9, 9),
                        scheduled, workspace("wu", "u", true, 0, 0)};
        auto session = [](std::string id, std::optional<std::string> ws, std::int64_t created, bool unread = false) {
            auto c = chat(std::move(id));
            c.workspaceId = std::move(ws);
            c.createdAt = created;
            c.unread = unread;
            return c;
        };
        auto run1 = session("run1", std::string("wrun"), 10, true);
        run1.scheduleId = "s1";
        auto run2 = session("run2", std::string("w1"), 20);
        run2.scheduleId = "s1";
        // This run and the friend's chat are both unread and lie in w1, so hasUnread("w1") would
        // be true if it counted either.
        auto archivedRun = session("run3", std::string("w1"), 30, true);
        archivedRun.scheduleId = "s2";
        auto friendChat = session("fr", std::string("w1"), 1, true);
        friendChat.friend_ = mg_proto::friends::FriendOrigin{"ana", mg_proto::friends::AccessLevel::Read, {}};
        s.sessions = {session("new", std::string("w1"), 200), session("old", std::string("w1"), 100), run1, run2,
                      archivedRun, friendChat, session("free", std::nullopt, 5)};
        auto schedule = [](std::string id, std::string name, bool archived) {
            Schedule sc;
            sc.id = std::move(id);
            sc.settings.name = std::move(name);
            if (archived) sc.archivedAt = 1;
            return sc;
        };
        s.schedules = {schedule("s1", "Report 10", false), schedule("s2", "report 2", true)};
        auto folder = [](std::string id, std::optional<std::string> parent) {
            Folder f;
            f.id = std::move(id);
            f.name = f.id;
            f.parentId = std::move(parent);
            return f;
        };
        // Three folders inside one another, and one whose parent is not held.
        s.folders = {folder("top", std::nullopt), folder("mid", std::string("top")), folder("leaf", std::string("mid")),
                     folder("orphan", std::string("gone"))};
        auto terminal = [](std::uint32_t id, std::optional<std::string> ws, std::optional<std::string> by) {
            TerminalInfo t;
            t.id = id;
            t.title = "zsh";
            t.workspaceId = std::move(ws);
            t.drivenBy = std::move(by);
            return t;
        };
        auto exited = terminal(3, std::string("w1"), std::nullopt);
        exited.exitCode = -1;
        auto typing = terminal(9, std::nullopt, std::string("free"));
        typing.agentTyping = true;
        // Terminal 7 comes before 3 to test the order, and 11 was opened by a chat that is not
        // held.
        s.terminals = {terminal(7, std::string("w1"), std::nullopt), exited, typing, terminal(11, std::nullopt, std::string("gone"))};
        auto panel = [](std::string id, mg_proto::panel::PanelScope scope, std::int64_t created) {
            AgentPanel p;
            p.id = std::move(id);
            p.scope = std::move(scope);
            p.createdAt = created;
            return p;
        };
        // b is listed before a with the same time, so the tie has to be settled by id. d lies on
        // the schedule's workspace and must not turn up in w1.
        s.panels = {panel("b", mg_proto::panel::ProjectScope{"p"}, 5), panel("a", mg_proto::panel::ProjectScope{"p"}, 5),
                    panel("c", mg_proto::panel::ChatScope{"run2"}, 1), panel("d", mg_proto::panel::WorkspaceScope{"wrun"}, 0),
                    panel("e", mg_proto::panel::ChatScope{"old"}, 9)};
        auto message = [](std::string id, std::int64_t at, bool read) {
            InboxMessage i;
            i.id = std::move(id);
            i.createdAt = at;
            i.read = read;
            return i;
        };
        s.inbox = {message("i1", 1, false), message("i2", 3, true), message("i3", 2, false)};
        m.restore(s, ConnectionState::connected());
    }
};

template <class T>
std::vector<std::string> ids(const std::vector<T>& v) {
    std::vector<std::string> out;
    for (const auto& x : v) out.push_back(x.id);
    return out;
}

using Ids = std::vector<std::string>;

TEST_F(Queries, ChatsWorkspacesAndPanels) {
    EXPECT_EQ(ids(m.sessionsIn("w1")), (Ids{"old", "new"})); // no runs, no friends' chats
    EXPECT_FALSE(m.hasUnread("w1"));
    auto grouped = m.sessionsByWorkspace();
    // Only w1 has an entry: the one chat in wrun is a run, and no empty group is made for it.
    EXPECT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped["w1"].size(), 2u);
    // Sorted by the manual order 1, 2 and 9. The main workspace gets no special place and comes
    // last here.
    EXPECT_EQ(ids(m.workspacesIn("p")), (Ids{"w1", "w2", "wm"})); // the run's workspace is not listed
    AgentPanel onProject;
    onProject.scope = mg_proto::panel::ProjectScope{"p"};
    // A panel of a whole project has no workspace of its own, so the project's main one shows it.
    EXPECT_EQ(m.workspaceShowing(onProject)->id, "wm");
    AgentPanel onRunSpace;
    onRunSpace.scope = mg_proto::panel::WorkspaceScope{"wrun"};
    EXPECT_FALSE(m.workspaceShowing(onRunSpace));
    AgentPanel onRun;
    onRun.scope = mg_proto::panel::ChatScope{"run2"};
    // run2 does lie in w1, but as a schedule's run it is not listed there, so there is no place to
    // show its panel.
    EXPECT_FALSE(m.workspaceShowing(onRun));
    // Sorted by creation time: c at 1, a and b at 5, e at 9. The project's panels count for each
    // of its workspaces.
    EXPECT_EQ(ids(m.panelsIn("w1")), (Ids{"c", "a", "b", "e"})); // a run's panel counts; ties by id
    EXPECT_TRUE(m.panelsIn("nothing").empty());

    Workspace wu = m.workspaces().at("wu");
    // The project u is a Unity project, so there are controls, though with no editor state and no
    // command line tool. w1 belongs to a plain project and gets none at all.
    EXPECT_EQ(m.unityControls(wu), (UnityControls{std::nullopt, false}));
    EXPECT_FALSE(m.unityControls(m.workspaces().at("w1")));
}

TEST_F(Queries, FoldersTerminalsRunsAndInbox) {
    EXPECT_EQ(ids(m.folderChain(std::string("leaf"))), (Ids{"top", "mid", "leaf"}));
    EXPECT_EQ(ids(m.folderChain(std::string("top"))), (Ids{"top"}));
    // The chain ends at the folder whose parent is not held, instead of failing or coming back
    // empty.
    EXPECT_EQ(ids(m.folderChain(std::string("orphan"))), (Ids{"orphan"}));
    EXPECT_TRUE(m.folderChain(std::nullopt).empty());
    // Counts the folder itself and the deepest line below it: top holds mid, which holds leaf, so
    // 3, and a folder with nothing inside has 1.
    EXPECT_EQ(m.height(m.folders().at("top")), 3);
    EXPECT_EQ(m.height(m.folders().at("leaf")), 1);

    auto tids = [](const std::vector<TerminalInfo>& v) {
        std::vector<std::uint32_t> out;
        for (const auto& t : v) out.push_back(t.id);
        return out;
    };
    EXPECT_EQ(tids(m.terminalsIn("w1")), (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(tids(m.chatTerminals("free")), (std::vector<std::uint32_t>{9}));
    // Columns are the id, the state, who opened it and the title. 3 and 7 share w1 and show their
    // number, while 9 and 11 lie in no workspace and do not. 99 is not held and gets the fallback
    // texts.
    const std::tuple<std::uint32_t, QString, std::optional<QString>, QString> labels[] = {
        {3, "Exited -1", std::nullopt, "zsh 3"},
        {7, "At the prompt", std::nullopt, "zsh 7"},
        {9, "Agent typing", QString("Opened by Chat free"), "zsh"},
        {11, "At the prompt", QString("Opened by a chat"), "zsh"},
        {99, "", std::nullopt, "Terminal"},
    };
    for (const auto& [id, state, opener, title] : labels) {
        EXPECT_EQ(m.terminalStateLabel(id), state) << id;
        EXPECT_EQ(m.terminalOpenerLabel(id), opener) << id;
        EXPECT_EQ(m.terminalTitle(id), title) << id;
    }

    // Newest first: run2 at 20 before run1 at 10, whichever workspace they are in.
    EXPECT_EQ(ids(m.runsOf("s1")), (Ids{"run2", "run1"}));
    EXPECT_EQ(m.scheduleRuns().size(), 2u); // the archived schedule's run is not among them
    // Asked for by id, an archived schedule still answers with its unread run. The count over all
    // schedules on the next line leaves that run out and has only run1.
    EXPECT_EQ(m.unreadRunCount(std::string("s2")), 1);
    EXPECT_EQ(m.unreadRunCount(std::nullopt), 1);
    // Upper and lower case do not matter and the numbers compare by value, so 2 comes before 10;
    // by plain characters "10" would come first.
    EXPECT_EQ(ids(m.sortedSchedules()), (Ids{"s2", "s1"})); // "report 2" before "Report 10"
    // By time alone, newest first: 3, 2, 1. The read message i2 is not moved behind the unread
    // ones.
    EXPECT_EQ(ids(m.sortedInbox()), (Ids{"i2", "i3", "i1"}));
    EXPECT_EQ(m.unreadInboxCount(), 2);
}

} } // namespace
} // namespace mgkit
