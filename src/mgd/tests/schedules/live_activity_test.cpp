// The phones' live activity: entries computed from chats and workspaces, and the agents channel
// starting, updating and ending a registered phone's activity with its spacing, on passed times.
#include "host.hpp"

#include "mgd/live_activity/channels.hpp"
#include "mgd/live_activity/entries.hpp"

namespace mgd::schedules_testing {
namespace {

namespace la = mg_proto::live_activity;
namespace live = mgd::live_activity;
using A = dom::AgentActivity;
using S = la::LiveActivityEntryState;

// The one time serves as both the session's time argument and its last activity, so a test orders
// chats by at alone.
dom::AgentSession chat(std::string id, A activity, std::int64_t at, std::optional<std::string> ws = std::nullopt) {
    auto c = dom::new_session(id, "scripted", std::move(ws), std::nullopt, at);
    c.title = "chat " + id;
    c.activity = activity;
    c.lastActivityAt = at;
    return c;
}

// The project id must match the one state supplies, or the entry could not show the project's
// name.
dom::Workspace workspace(std::string id, dom::WorkspaceStatus status, std::int64_t at) {
    dom::Workspace w;
    w.id = id;
    w.projectId = "p1";
    w.branch = "branch-" + id;
    w.status = status;
    w.lastActivityAt = at;
    return w;
}

// Computes the state from the passed lists alone, with no App or store. Entries in ended stand for
// workspaces that are already over, such as a merged one.
la::LiveActivityState state(const std::vector<dom::AgentSession>& chats, const std::vector<dom::Workspace>& ws = {},
                            const std::vector<la::LiveActivityEntry>& ended = {}) {
    dom::Project p;
    p.id = "p1";
    p.name = "web";
    std::vector<dom::Project> projects{p};
    return live::state_of(chats, ws, projects, {}, ended);
}

// Eleven chats qualify here: 8 working, 2 needing input and 1 unread failure. The counts cover
// them all, while the entry list is cut to 6.
TEST(LiveEntries, CountsOrderAndCut) {
    std::vector<dom::AgentSession> chats;
    for (int i = 0; i < 8; ++i)
        chats.push_back(chat("w" + std::to_string(i), A::Working, 100 + i));
    chats.push_back(chat("n1", A::NeedsInput, 10));
    chats.push_back(chat("n2", A::NeedsInput, 20));
    auto failed = chat("f", A::Error, 30);
    failed.unread = true;
    chats.push_back(failed);
    // Same activity as the chat above but not unread, so it adds neither to the failed count nor
    // to the entries.
    auto read_failure = chat("r", A::Error, 40);
    chats.push_back(read_failure);
    auto s = state(chats);
    // Chats that need input count as running too: 8 + 2 = 10, taken before the cut.
    EXPECT_EQ(s.running, 10u);
    EXPECT_EQ(s.failed, 1u);
    ASSERT_EQ(s.entries.size(), 6u);
    // State ranks before time: n2 and n1 lead although their times, 20 and 10, are the oldest.
    // Within one state the newer chat comes first, so n2 precedes n1 and w7, at 107, heads the
    // working chats.
    EXPECT_EQ(s.entries[0].sessionId, "n2");
    EXPECT_EQ(s.entries[1].sessionId, "n1");
    EXPECT_EQ(s.entries[2].state, S::Failed);
    EXPECT_EQ(s.entries[3].sessionId, "w7");
    // A chat without a workspace is shown under the fixed name "Chats".
    EXPECT_EQ(s.entries[0].workspace, "Chats");
    EXPECT_EQ(s.entries[0].place, la::LiveActivityPlace::Chats);
}

TEST(LiveEntries, ReviewEntriesAndEndedWorkspaces) {
    auto idle_unread = chat("a", A::Idle, 50, "w1");
    idle_unread.unread = true;
    auto busy = chat("b", A::Working, 60, "w1");
    auto w1 = workspace("w1", dom::WorkspaceStatus::Doing, 70);
    // Two chats of one workspace share a single entry, and the working one decides its state over
    // the idle unread one.
    auto s = state({idle_unread, busy}, {w1});
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].state, S::Working);
    EXPECT_EQ(s.entries[0].project, "web");

    // With no chat working, the unread idle chat turns the entry into a review. Its time is the
    // workspace's 70, not the chats' 50 or 60, and it points at the unread chat "a" although "b"
    // was active later.
    busy.activity = A::Idle;
    s = state({idle_unread, busy}, {w1});
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].state, S::Review);
    EXPECT_EQ(s.entries[0].since, 70);
    EXPECT_EQ(s.entries[0].sessionId, "a");

    // An ended entry for the same workspace replaces its live one, so w1 counts once, as merged,
    // and no longer as a review.
    la::LiveActivityEntry gone;
    gone.workspaceId = "w1";
    gone.state = S::Merged;
    gone.since = 80;
    s = state({idle_unread, busy}, {w1}, {gone});
    EXPECT_EQ(s.review, 0u);
    EXPECT_EQ(s.merged, 1u);

    // The limit includes the ellipsis: 45 characters cut to 40 leave 39 plus the ellipsis. It
    // counts characters, not bytes, since the ellipsis alone takes three bytes in UTF-8. A text of
    // exactly 40 stays whole.
    EXPECT_EQ(live::truncated(std::string(45, 'x'), 40), std::string(39, 'x') + "\u2026");
    EXPECT_EQ(live::truncated(std::string(40, 'x'), 40), std::string(40, 'x'));
}

// Stores a phone that has a start token but no activity token yet, which is the condition under
// which a channel can only start an activity, not update it.
class Channels : public InProcess {
protected:
    Channels() {
        dom::Device phone;
        phone.publicKey = "phone";
        la::LiveActivityRegistration r;
        r.startToken = "start-token";
        r.environment = "production";
        r.topic = "gecko";
        phone.liveActivity = r;
        app->store.put(Table::Devices, phone.publicKey, phone);
    }
    // Picks the live activity pushes out of everything the relay recorded, in sending order; each
    // call reads the whole recording again.
    std::vector<la::LiveActivityPush> pushes() {
        std::vector<la::LiveActivityPush> out;
        for (const auto& m : relay->sent())
            if (const auto* p = std::get_if<mg_proto::relay::LiveActivityMessage>(&m))
                out.push_back(p->push);
        return out;
    }
    // Plays the phone's report by changing its row. The channel is not told; it finds the token
    // through the store on a later advance. The row must already hold a live activity
    // registration, because the optional is dereferenced unchecked.
    void report_token(const std::string& token) {
        app->store.update<dom::Device>(Table::Devices, "phone",
                                       [&](dom::Device& d) { d.liveActivity->activityTokens.agents = token; });
    }
};

// Takes one channel through a full life: idle, start, update, quiet update, end. The planner
// carries its state from call to call, so the steps depend on their order and on the times passed
// in.
TEST_F(Channels, StartUpdatesAndEndAfterTheDelay) {
    auto channel = live::Channel::make(*app, la::LiveActivityKind::Agents);
    EXPECT_FALSE(channel.planner.active);
    const std::int64_t t0 = 1'000'000'000;
    // With nothing live and no activity running there is nothing to start, and no push goes out;
    // the count of 1 further down confirms it.
    EXPECT_TRUE(std::holds_alternative<live::Idle>(channel.advance(*app, state({}), t0)));

    auto working = state({chat("c", A::Working, 5)});
    auto sent = channel.advance(*app, working, t0);
    ASSERT_TRUE(std::holds_alternative<live::Sent>(sent));
    auto all = pushes();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].event, la::LiveActivityEvent::Start);
    EXPECT_EQ(all[0].token, "start-token");
    EXPECT_EQ(all[0].priority, 10);
    ASSERT_TRUE(all[0].attributes);
    ASSERT_TRUE(all[0].alert);
    EXPECT_EQ(all[0].alert->body, "1 running");
    EXPECT_FALSE(all[0].alert->sound);
    EXPECT_EQ(all[0].staleDate, all[0].timestamp + 3600);
    // A working chat scores 75; once it needs input, the update below scores 100.
    EXPECT_EQ(all[0].relevanceScore, 75.0);

    // The phone reports its activity token; a chat that needs input is pushed no sooner than
    // 5 s after the start.
    report_token("activity-token");
    auto needs = state({chat("c", A::NeedsInput, 5)});
    // One second after the start is too early. Wait only names the time to come back, t0 + 5000;
    // nothing is sent until advance is called again.
    auto wait = channel.advance(*app, needs, t0 + 1000);
    ASSERT_TRUE(std::holds_alternative<live::Wait>(wait));
    EXPECT_EQ(std::get<live::Wait>(wait).until, t0 + 5000);
    ASSERT_TRUE(std::holds_alternative<live::Sent>(channel.advance(*app, needs, t0 + 5000)));
    all = pushes();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].event, la::LiveActivityEvent::Update);
    EXPECT_EQ(all[1].token, "activity-token");
    EXPECT_EQ(all[1].relevanceScore, 100.0);
    EXPECT_EQ(all[1].priority, 10);

    // Nothing live: first an update showing so, then the end four minutes after that push.
    auto quiet = state({chat("c", A::Idle, 5)});
    // The chat is now idle and read, so it yields no entry. This call comes exactly 5 s after the
    // push at t0 + 5000, which is just enough spacing.
    ASSERT_TRUE(std::holds_alternative<live::Sent>(channel.advance(*app, quiet, t0 + 10'000)));
    auto end_wait = channel.advance(*app, quiet, t0 + 11'000);
    ASSERT_TRUE(std::holds_alternative<live::Wait>(end_wait));
    // The four minutes run from the push at t0 + 10,000, not from this call at t0 + 11,000, so
    // asking again does not put the end off.
    EXPECT_EQ(std::get<live::Wait>(end_wait).until, t0 + 10'000 + 240'000);
    auto ended = channel.advance(*app, quiet, t0 + 250'000);
    ASSERT_TRUE(std::holds_alternative<live::Sent>(ended));
    EXPECT_EQ(std::get<live::Sent>(ended).event, la::LiveActivityEvent::End);
    all = pushes();
    // Start, update, quiet update and end; the two waits in between sent nothing.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].event, la::LiveActivityEvent::End);
    // A dismissal date equal to the push's own timestamp asks for the activity to be taken down at
    // once instead of lingering after its end.
    EXPECT_EQ(all[3].dismissalDate, all[3].timestamp);
    EXPECT_FALSE(channel.planner.active);
    // The end takes the phone's agents token out of its record.
    EXPECT_FALSE(app->store.require<dom::Device>(Table::Devices, "phone").liveActivity->activityTokens.agents);
}

TEST_F(Channels, RenamesWaitAndUnchangedRefreshes) {
    auto channel = live::Channel::make(*app, la::LiveActivityKind::Agents);
    const std::int64_t t0 = 2'000'000'000;
    auto c = chat("c", A::Working, 5);
    channel.advance(*app, state({c}), t0);
    report_token("tok");
    c.title = "renamed";
    auto renamed = state({c});
    // Retitled: held until 2 s after the first such change and 5 s after the last push.
    auto w = channel.advance(*app, renamed, t0 + 4000);
    // The later of two limits wins: the change seen at t0 + 4000 plus 2 s gives t0 + 6000, and the
    // push at t0 plus 5 s gives t0 + 5000.
    EXPECT_EQ(std::get<live::Wait>(w).until, t0 + 6000);
    ASSERT_TRUE(std::holds_alternative<live::Sent>(channel.advance(*app, renamed, t0 + 6000)));
    EXPECT_EQ(pushes().back().priority, 10);
    // Unchanged: pushed again after 30 minutes, as a minor update.
    w = channel.advance(*app, renamed, t0 + 7000);
    // The 30 minutes count from the last push at t0 + 6000, not from this call at t0 + 7000.
    EXPECT_EQ(std::get<live::Wait>(w).until, t0 + 6000 + 1'800'000);
    ASSERT_TRUE(std::holds_alternative<live::Sent>(channel.advance(*app, renamed, t0 + 6000 + 1'800'000)));
    EXPECT_EQ(pushes().back().priority, 5);
}

} // namespace
} // namespace mgd::schedules_testing
