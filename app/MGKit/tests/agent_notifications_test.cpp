// What the notifications about chats, inbox messages and friends say, and where a click leads.
#include "chat_extras_support.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Notifications/AgentNotifications.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace ev = mg_proto::messages::events;
using Target = NotificationTarget;

// Adds nothing to OfflineHost and only gives these tests a suite name of their own.
struct Notes : OfflineHost {};

// A chat in a workspace takes its title from the branch and the project's name, and its thread
// from host and workspace, so the alerts of one workspace share a thread.
TEST_F(Notes, SessionAlertsOfWorkspaceChats) {
    auto w = workspace("w", std::string("fix-login"));
    put(w);
    project("gecko", std::string("Gecko App"));
    auto s = chat("c", std::string("w"));
    put(s);
    auto n = sessionNotification(m, s, SessionAlert::needsInput);
    // An assertion and not an expectation, since the lines below dereference the optional.
    ASSERT_TRUE(n);
    EXPECT_EQ(n->title, "fix-login \u00b7 Gecko App");
    EXPECT_EQ(n->body, "Fix the tests needs your input");
    EXPECT_TRUE(n->sound);
    EXPECT_EQ(n->thread, "local/w");
    EXPECT_EQ(n->identifier, "c-needsInput");
    EXPECT_EQ(n->target, (Target{Target::Chat{{"local", "w"}, "c"}}));
    auto done = sessionNotification(m, s, SessionAlert::finished);
    // The identifier joins the chat's id and the alert, so "c-finished" does not take the place of
    // "c-needsInput".
    EXPECT_EQ(done->identifier, "c-finished");
    EXPECT_FALSE(done->sound);
    EXPECT_EQ(sessionNotification(m, s, SessionAlert::failed)->body, "Fix the tests stopped with an error");

    // No branch: the worktree folder's name; an unknown project leaves the label alone.
    auto bare = workspace("w2");
    bare.projectId = "unknown";
    put(bare);
    auto s2 = chat("c2", std::string("w2"));
    // s2 is never put into the model: the text is made from the record passed in, and only the
    // workspace is looked up.
    EXPECT_EQ(alertText(m, s2, SessionAlert::finished)->title, "w2");
    // An unknown workspace posts nothing.
    auto s3 = chat("c3", std::string("gone"));
    EXPECT_FALSE(sessionNotification(m, s3, SessionAlert::finished));
}

// Three chats whose title is not their workspace's branch: a scheduled run shows the schedule's
// name, a friend's chat the friend's handle, and a free chat "Chats".
TEST_F(Notes, ScheduledRunsFriendsChatsAndFreeChats) {
    auto w = workspace("w", std::string("main"));
    put(w);
    project("gecko");
    Schedule sched;
    sched.id = "sc";
    sched.settings.name = "Nightly";
    // The run carries only the schedule's id, so the model has to know the schedule for "Nightly"
    // to appear.
    apply(ev::ScheduleChanged{sched});
    auto run = chat("r", std::string("w"));
    run.scheduleId = "sc";
    EXPECT_EQ(alertText(m, run, SessionAlert::finished), (ChatAlertText{"Nightly", "The scheduled run finished"}));

    auto f = chat("f", std::string("w"));
    // The friend's mark outweighs the workspace: the thread is "friends", although the chat lives
    // in "w" and would otherwise have "local/w".
    f.friend_ = mg_proto::friends::FriendOrigin{"ana", {}, {}};
    put(f);
    auto n = sessionNotification(m, f, SessionAlert::needsInput);
    EXPECT_EQ(n->title, "@ana \u00b7 gecko");
    EXPECT_EQ(n->thread, "friends");

    // Made without a workspace, so its user info holds a host id and a session id but no workspace
    // id.
    auto free = chat("x");
    put(free);
    auto fn = sessionNotification(m, free, SessionAlert::finished);
    EXPECT_EQ(fn->title, "Chats");
    EXPECT_EQ(fn->thread, "chats");
    EXPECT_EQ(userInfo(fn->target), (NotificationInfo{{"hostId", "local"}, {"sessionId", "x"}}));
}

// Covers who is named in a friend request, how a waiting prompt is put into words, and which part
// of an inbox message is shown.
TEST_F(Notes, FriendAlertsAndInboxMessages) {
    FriendAlert request;
    request.kind = FriendAlert::Case::request;
    // With neither email nor handle, the request's id is the only name left. The fields filled in
    // below take over one by one, the handle winning over the email.
    request.request = FriendRequest{"rq1", std::nullopt, std::nullopt, 0};
    auto r = friendNotification(m, request);
    EXPECT_EQ(r->identifier, "friend-request-rq1");
    EXPECT_EQ(r->body, "rq1 wants to be your friend");
    request.request->email = "a@b.c";
    EXPECT_EQ(friendNotification(m, request)->body, "a@b.c wants to be your friend");
    request.request->handle = "ana";
    EXPECT_EQ(friendNotification(m, request)->body, "@ana wants to be your friend");

    auto w = workspace("w", std::string("main"));
    put(w);
    auto chatOfFriend = chat("f", std::string("w"));
    chatOfFriend.friend_ = mg_proto::friends::FriendOrigin{"ana", {}, {}};
    FriendAlert waiting;
    waiting.kind = FriendAlert::Case::promptAwaitingApproval;
    // The alert brings its own copy of the chat, which is not put into the model here.
    waiting.session = chatOfFriend;
    // A prompt with only an image has no text to quote, so nothing follows the label.
    waiting.prompt = QueuedPrompt{"q1", {mg_proto::domain::prompt::Image{"att"}}};
    auto p = friendNotification(m, waiting);
    EXPECT_EQ(p->title, "@ana"); // the project is unknown
    EXPECT_EQ(p->body, "Approve message: ");
    // Two text parts are joined with a single space.
    waiting.prompt->content = {mg_proto::domain::prompt::Text{"hello"}, mg_proto::domain::prompt::Text{"there"}};
    EXPECT_EQ(friendNotification(m, waiting)->body, "Approve message: hello there");

    InboxMessage message;
    message.id = "m1";
    message.sessionId = "gone";
    // The blank first line is skipped, the spaces around the next one are trimmed, and "more" is
    // left out, which gives "Build is green".
    message.body = "\n  Build is green  \nmore";
    EXPECT_FALSE(inboxNotification(m, message)); // the chat is unknown
    auto c = chat("c", std::string("w"));
    put(c);
    message.sessionId = "c";
    auto in = inboxNotification(m, message);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->identifier, "inbox-m1");
    EXPECT_EQ(in->title, "Fix the tests");
    EXPECT_EQ(in->body, "Build is green");
    // An inbox message shares the thread of its chat's workspace.
    EXPECT_EQ(in->thread, "local/w");
}

// The user info is what a click brings back, so reading it must lead to the target it was written
// from.
TEST(NotificationTargets, UserInfoReadsBack) {
    const Target chatT{Target::Chat{{"h", "w"}, "c"}};
    EXPECT_EQ(target(userInfo(chatT)), chatT);
    // Without a host id there is no target at all.
    EXPECT_EQ(target({{"workspaceId", "w"}}), std::nullopt);
    // A workspace without a session does not name a chat, so the target is the host's friends with
    // no chat chosen.
    EXPECT_EQ(target({{"hostId", "h"}, {"workspaceId", "w"}}), (Target{Target::Friends{"h", std::nullopt}}));
    // A free chat's user info reads as friends with the chat; it resolves to the free chat.
    EXPECT_EQ(target(userInfo(Target{Target::FreeChat{{"h", "c"}}})), (Target{Target::Friends{"h", "c"}}));
}

} } // namespace
} // namespace mgkit::testing
