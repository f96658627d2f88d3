// Pushes of chats and inbox messages as they reach the relay: titles, bodies, thread ids, which
// phones are addressed, and the alert the live activity gets.
#include "host.hpp"

#include "mg_proto/schedule/schedule.hpp"
#include "mgd/inbox/inbox.hpp"
#include "mgd/push/push.hpp"

namespace mgd::schedules_testing {
namespace {

namespace sch = mg_proto::schedule;
namespace la = mg_proto::live_activity;
using app::ChatAlertKind;

// Starts with one phone that takes pushes and follows no live activity, so a chat push that passes
// the gates reaches exactly one device until a test adds more.
class Pushes : public InProcess {
protected:
    Pushes() {
        // The base class already stored the project without a display name, so the row is written
        // again for titles to show "Web" and not "web".
        project.displayName = "Web";
        app->store.put(Table::Projects, project.id, project);
        put_device("phone", true, std::nullopt);
    }
    // The token is built from the key, which lets a test tell from a recorded push which device it
    // was addressed to. With push false the device has no registration and cannot be addressed.
    void put_device(const std::string& key, bool push, std::optional<la::LiveActivityRegistration> live) {
        dom::Device d;
        d.publicKey = key;
        d.name = key;
        if (push)
            d.push = dom::PushRegistration{"token-" + key, "production", "gecko"};
        d.liveActivity = std::move(live);
        app->store.put(Table::Devices, key, d);
    }
    // The newRuns setting decides whether a finished run is announced: Unread lets the push
    // through, Read holds it back.
    void put_schedule(const std::string& id, sch::ScheduleNewRuns new_runs) {
        sch::Schedule s;
        s.id = id;
        s.settings.name = "Dependency Updates";
        s.settings.newRuns = new_runs;
        app->store.put(Table::Schedules, id, s);
    }
};

TEST_F(Pushes, ChatTitlesAndThreads) {
    put_workspace("w1", "fix-login");
    auto in_workspace = put_chat("c1", "w1");
    // Changed on the local copy only. The expected body "Login bug needs your input" shows that
    // send words the push from the chat it is handed, not from the stored row.
    in_workspace.title = "Login bug";
    push::send(*app, in_workspace, ChatAlertKind::NeedsInput);
    auto free_chat = put_chat("c2");
    push::send(*app, free_chat, ChatAlertKind::Finished);
    put_schedule("s1", sch::ScheduleNewRuns::Unread);
    // This run sits in w1 like the first chat, yet its push is titled with the schedule's name and
    // speaks of the scheduled run, so the schedule takes precedence over the workspace.
    auto run = put_chat("c3", "w1");
    run.scheduleId = "s1";
    app->store.put(Table::Sessions, run.id, run);
    push::send(*app, run, ChatAlertKind::Failed);

    auto sent = relay->notifications();
    ASSERT_EQ(sent.size(), 3u);
    // Workspace chats are titled with the branch and the project's display name, and grouped by
    // workspace id. Free chats all share the title "Chats" and the thread "chats".
    EXPECT_EQ(sent[0].title, "fix-login \u00b7 Web");
    EXPECT_EQ(sent[0].body, "Login bug needs your input");
    EXPECT_EQ(sent[0].threadId, "w1");
    EXPECT_EQ(sent[0].registration.token, "token-phone");
    EXPECT_EQ(sent[0].hostId, app->identity.host_id);
    EXPECT_EQ(sent[1].title, "Chats");
    EXPECT_EQ(sent[1].body, "chat c2 finished");
    EXPECT_EQ(sent[1].threadId, "chats");
    EXPECT_EQ(sent[2].title, "Dependency Updates");
    EXPECT_EQ(sent[2].body, "The scheduled run stopped with an error");

    // Each of the three sends also left an alert for the live activity, in the same order. The
    // kind is a plain number there: 0 for needing input, 2 for a failure.
    auto alerts = app->live_activity.take_alerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0].kind, 0);
    EXPECT_EQ(alerts[2].kind, 2);
}

TEST_F(Pushes, QuietRunsAndFriendsAreGated) {
    put_schedule("s1", sch::ScheduleNewRuns::Read);
    auto run = put_chat("c1");
    run.scheduleId = "s1";
    // The schedule marks new runs as read, so a finished one gives neither a push nor a live
    // activity alert. Needing input still gets through, as the run cannot go on without an answer.
    push::send(*app, run, ChatAlertKind::Finished);
    EXPECT_TRUE(relay->notifications().empty());
    EXPECT_TRUE(app->live_activity.take_alerts().empty());
    push::send(*app, run, ChatAlertKind::NeedsInput);
    EXPECT_EQ(relay->notifications().size(), 1u);

    auto friends = put_chat("c2");
    // A friend's chat is gated the same way without any schedule: finishing is silent, needing
    // input is pushed. Only the handle is set in the origin, so nothing follows the separator in
    // the title.
    friends.friend_ = mg_proto::friends::FriendOrigin{};
    friends.friend_->handle = "ada";
    push::send(*app, friends, ChatAlertKind::Finished);
    EXPECT_EQ(relay->notifications().size(), 1u);
    push::send(*app, friends, ChatAlertKind::NeedsInput);
    ASSERT_EQ(relay->notifications().size(), 2u);
    EXPECT_EQ(relay->notifications()[1].title, "@ada \u00b7 ");
}

TEST_F(Pushes, PhonesFollowingTheLiveActivityGetNoChatPushes) {
    // A start token makes this phone a follower of the agents' activity, which takes the place of
    // its chat pushes.
    la::LiveActivityRegistration started;
    started.startToken = "start";
    put_device("follower", true, started);
    // A registration that holds only a panels token does not count as following the agents, so
    // this phone keeps its chat pushes.
    la::LiveActivityRegistration panels_only;
    panels_only.activityTokens.panels = "p";
    put_device("panels", true, panels_only);
    put_device("silent", false, std::nullopt);

    push::send(*app, put_chat("c1"), ChatAlertKind::NeedsInput);
    std::vector<std::string> tokens;
    for (const auto& n : relay->notifications())
        tokens.push_back(n.registration.token);
    // The devices appear in the order they were put, the constructor's phone first. "follower" is
    // left out for its live activity and "silent" for having no push registration.
    EXPECT_EQ(tokens, (std::vector<std::string>{"token-phone", "token-panels"}));

    // Inbox pushes reach every phone with a push registration.
    inbox::send(*app, "c1", std::nullopt, "done");
    // The 2 chat pushes above plus one each for phone, follower and panels make 5.
    EXPECT_EQ(relay->notifications().size(), 5u);
}

TEST_F(Pushes, WithoutRelayNothingIsRead) {
    app->set_relay_link(nullptr);
    // A row that cannot be parsed acts as a tripwire: reading the devices would throw, so passing
    // shows that the missing relay is noticed before the table is read.
    app->store.put_text(Table::Devices, "broken", "not json");
    EXPECT_NO_THROW(push::notify_some(*app, {"t", "b", std::nullopt, std::nullopt}, false));
}

TEST_F(Pushes, InboxMessagesAreStoredListedAndPushed) {
    put_chat("c1");
    put_schedule("s1", sch::ScheduleNewRuns::Unread);
    auto run = put_chat("c2");
    run.scheduleId = "s1";
    app->store.put(Table::Sessions, run.id, run);

    // The title is trimmed before it is stored, and the push then shows the title instead of the
    // message's body.
    auto first = inbox::send(*app, "c1", std::string("  Build  "), "ignored body");
    EXPECT_EQ(first.title, "Build");
    // A title of blanks alone counts as none. The body is stored exactly as given, while the push
    // shows its first line that is not blank, trimmed.
    auto second = inbox::send(*app, "c2", std::string("   "), "\n\n  first line  \nsecond");
    EXPECT_FALSE(second.title);
    // The schedule id comes from the chat's stored row, which is why the run was put again after
    // the field was set.
    EXPECT_EQ(second.scheduleId, "s1");
    EXPECT_EQ(second.body, "\n\n  first line  \nsecond");

    auto sent = relay->notifications();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].title, "chat c1");
    EXPECT_EQ(sent[0].body, "Build");
    EXPECT_EQ(sent[0].threadId, "chats");
    EXPECT_EQ(sent[1].title, "Dependency Updates");
    EXPECT_EQ(sent[1].body, "first line");

    // Both calls must throw before anything is stored or the closing count of 2 would be off: one
    // body is only whitespace, the other names a chat that does not exist.
    struct Bad {
        const char* chat;
        const char* body;
        const char* error;
    } bad[] = {{"c1", "  \n ", "an inbox message needs a text"}, {"nope", "x", "no sessions with id nope"}};
    for (const auto& b : bad) {
        try {
            inbox::send(*app, b.chat, std::nullopt, b.body);
            // Reached only if send did not throw. ADD_FAILURE records the failure without leaving
            // the test, so the remaining cases still run.
            ADD_FAILURE() << b.body;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), b.error);
        }
    }
    auto friends = put_chat("c3");
    friends.friend_ = mg_proto::friends::FriendOrigin{};
    app->store.put(Table::Sessions, friends.id, friends);
    try {
        // The body is empty on purpose: the error names the friend's chat and not the missing
        // text, so that check comes first.
        inbox::send(*app, "c3", std::nullopt, "");
        ADD_FAILURE() << "a friend's chat sent a message";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "a friend's chat cannot message the inbox");
    }
    EXPECT_EQ(inbox::list(*app).size(), 2u);
}

TEST_F(Pushes, InboxReadFlagsAndForgetting) {
    put_chat("c1");
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(inbox::send(*app, "c1", std::nullopt, "m" + std::to_string(i)).id);
    // Same millisecond or not, the later message comes first or keeps insertion order.
    auto listed = inbox::list(*app);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_GE(listed[0].createdAt, listed[2].createdAt);

    inbox::set_read(*app, ids[0], true);
    // The predicate matches every message, yet only the read one goes: 3 become 2.
    inbox::forget_where(*app, [](const inbox::InboxMessage&) { return true; });
    EXPECT_EQ(inbox::list(*app).size(), 2u); // unread messages stay

    inbox::mark_all_read(*app);
    for (const auto& m : inbox::list(*app))
        EXPECT_TRUE(m.read);
    // Marking as read can be undone for a single message, which also makes the next step remove an
    // unread one.
    inbox::set_read(*app, ids[1], false);
    EXPECT_FALSE(app->store.require<inbox::InboxMessage>(Table::Inbox, ids[1]).read);
    // Unlike forget_where, remove takes a message that is still unread. A second call finds no row
    // and throws instead of passing silently.
    inbox::remove(*app, ids[1]);
    try {
        inbox::remove(*app, ids[1]);
        ADD_FAILURE() << "removed twice";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "no inbox with id " + ids[1]);
    }
}

} // namespace
} // namespace mgd::schedules_testing
