// Friends between two users, each with an app on a real mgd, both daemons on the test relay:
// handles, search and friend requests, an invitation, access changed twice quickly, and a
// friend's prompts approved and declined, all through the friends screens' models.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "MGDesktop/Friends/FriendChatPage.hpp"
#include "MGDesktop/Friends/FriendsPart.hpp"
#include "MGDesktop/Friends/FriendDetail.hpp"
#include "MGDesktop/Friends/FriendSheetForm.hpp"
#include "MGDesktop/Friends/FriendsScreen.hpp"
#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "desktop_support.hpp"
#include "host_model_support.hpp"
#include "mgd/tests/relay/fake_relay.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

// One user: an app whose only host is a daemon of their own on the relay.
struct User {
    // Builds the daemon first, then the app, then attaches the screen models once the host has
    // answered. Extra arguments go after the relay URL, so each user can run a differently
    // configured daemon.
    User(const mgd::relay_testing::FakeRelay& relay, QStringList args)
        : daemon({}, QStringList{"--relay-url", QString::fromStdString(relay.url() + "/")} + args),
          app(std::make_unique<AppModel>(unstartedEnvironment(dir))) {
        host = app->hosts()->add(daemon.localRecord(), true, true);
        // Waits for the friends state as well as the connection, because accessOf() dereferences
        // that optional without checking it. EXPECT is used since a gtest ASSERT returns from the
        // function, which a constructor does not allow; a timeout is recorded and construction
        // goes on.
        EXPECT_TRUE(spinUntil([&] { return host->isConnected() && host->friends().has_value(); }, 30s));
        screen.setAppModel(app.get());
        sidebar.setAppModel(app.get());
        // Made after the sidebar has its app model; it follows the sections model that belongs to
        // the sidebar.
        told = std::make_unique<ToldSections>(sidebar.sectionsModel());
    }
    // Takes things down in the reverse of the constructor's order: the sections observer goes
    // before the sidebar it watches, and both screen models let go of the app before the app
    // itself is destroyed.
    ~User() {
        told.reset();
        sidebar.setAppModel(nullptr);
        screen.setAppModel(nullptr);
    }
    // The Friends button as the sidebar was told it.
    QString friendsBadge() const { return told->badge(friendsRow); }
    // Reads this user's own host, so it gives the access this user grants to the handle, not what
    // the other user grants back.
    mgkit::FriendAccess accessOf(const std::string& handle) const { return mgkit::access(*host->friends(), handle); }

    // Declaration order matters: dir has to exist before app is built from it, and since members
    // are destroyed in reverse, the app goes before its directory and its daemon.
    mgkit::testing::Daemon daemon;
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app;
    mgkit::HostModel* host = nullptr;
    FriendsScreen screen;
    DesktopSidebarModel sidebar;
    std::unique_ptr<ToldSections> told;
};

// Starts every test with two registered handles and no friendship. The relay is declared first
// because both users' daemons are built from its URL and it must outlive them.
struct LiveFriends : ::testing::Test {
    mgd::relay_testing::FakeRelay relay;
    std::unique_ptr<User> alice, bob;

    void SetUp() override {
        // Only alice's daemon gets the scripted agent, because prompts between the two run on her
        // side.
        alice = std::make_unique<User>(relay, QStringList{"--friend-agent", "scripted"});
        bob = std::make_unique<User>(relay, QStringList{});
        // Both daemons must be known to the relay before handles are claimed and requests start to
        // pass between them.
        ASSERT_TRUE(relay.wait_registered(alice->daemon.hostId()));
        ASSERT_TRUE(relay.wait_registered(bob->daemon.hostId()));
        for (auto* u : {alice.get(), bob.get()}) {
            // The list's own handle form, as a new user fills it in.
            FriendSheetForm form;
            form.setAppModel(u->app.get());
            form.setEmbedded(true);
            form.setHandle(u == alice.get() ? QStringLiteral("Alice") : QStringLiteral("bob"));
            // The form lowers the case while the handle is typed: "Alice" reads back as "alice",
            // which is the spelling the later lookups use.
            EXPECT_EQ(form.handle(), u == alice.get() ? "alice" : "bob");
            ASSERT_TRUE(form.canCreate());
            form.create();
            ASSERT_TRUE(spinUntil([&] { return u->screen.hasAccount(); }, 20s)) << friendsModelOf(*u->app)->errorText().toStdString();
        }
    }
    // Ends both users while the relay is still running.
    void TearDown() override {
        bob.reset();
        alice.reset();
    }

    // Makes bob and alice friends, with bob asking and alice accepting. On return each has one
    // friend, no request is left open on either side, and bob sees alice online.
    void befriend() {
        FriendSheetForm add;
        mgkit::ManualClock clock;
        add.setClock(&clock);
        add.setAppModel(bob->app.get());
        friendsModelOf(*bob->app)->setSheet(mgkit::FriendsSheet::addFriend());
        add.setQuery(QStringLiteral("  @Ali"));
        add.setQuery(QStringLiteral("  @Ali@ "));
        // The search waits on the form's clock, so nothing is looked up until the manual clock
        // moves. Both queries are set before that, and the last one, "  @Ali@ ", still has to find
        // alice despite its spaces, extra @ signs and capital.
        clock.advance(250ms);
        ASSERT_TRUE(spinUntil([&] { return add.results()->count() == 1; }, 10s));
        EXPECT_EQ(add.results()->value(0, "title").toString(), "@alice");
        EXPECT_FALSE(add.results()->value(0, "added").toBool());
        add.add(0);
        // The row turns to "Added" once the request shows among the sent ones.
        ASSERT_TRUE(spinUntil([&] { return add.results()->value(0, "added").toBool(); }, 10s));
        EXPECT_EQ(bob->screen.sent()->value(0, "withdrawName").toString(), "withdraw-request-@alice");
        friendsModelOf(*bob->app)->setSheet(std::nullopt);

        ASSERT_TRUE(spinUntil([&] { return alice->screen.requests()->count() == 1; }, 10s));
        EXPECT_EQ(alice->screen.requests()->value(0, "text").toString(), "@bob wants to be your friend");
        // Alice's Friends button counts the request, and lets it go once it is answered.
        EXPECT_TRUE(spinUntil([&] { return alice->friendsBadge() == "1"; }, 10s)) << alice->friendsBadge().toStdString();
        alice->screen.acceptRequest(0);
        // Each side learns of the friendship through its own daemon, so both lists are waited for.
        ASSERT_TRUE(spinUntil([&] { return alice->screen.friendList()->count() == 1 && bob->screen.friendList()->count() == 1; }, 10s));
        EXPECT_EQ(alice->screen.requests()->count(), 0);
        EXPECT_TRUE(spinUntil([&] { return alice->friendsBadge().isEmpty(); }, 10s)) << alice->friendsBadge().toStdString();
        // Checked without waiting: bob's sent request has to be gone by the time alice appears in
        // his list.
        EXPECT_EQ(bob->screen.sent()->count(), 0);
        ASSERT_TRUE(spinUntil([&] { return bob->screen.friendList()->value(0, "presence").toString().startsWith("Online on "); }, 10s));
    }
};

TEST_F(LiveFriends, SearchAddAcceptThenRemove) {
    befriend();
    EXPECT_EQ(bob->screen.friendList()->value(0, "name").toString(), "friend-row-alice");
    EXPECT_EQ(alice->screen.ownHandle(), "@alice");

    // Moves the screen off its list page, so that the later return to "list" shows the removal did
    // it.
    bob->screen.openFriend(QStringLiteral("alice"));
    FriendDetail detail;
    detail.setAppModel(bob->app.get());
    detail.setHandle(QStringLiteral("alice"));
    EXPECT_TRUE(detail.canAsk());
    // Removal takes two steps: asking first, then confirming.
    detail.askRemoval();
    detail.confirmRemoval();
    ASSERT_TRUE(spinUntil([&] { return bob->screen.friendList()->count() == 0; }, 10s));
    // The host's event can empty the list before its reply sends the screen back.
    EXPECT_TRUE(spinUntil([&] { return bob->screen.page() == "list"; }, 10s));
    // The detail still holds the handle "alice" after the friend is gone, and must fall back to
    // this text.
    EXPECT_EQ(detail.presence(), "Not your friend");
    EXPECT_FALSE(detail.canAsk());
}

TEST_F(LiveFriends, AnInvitationLinkBefriends) {
    FriendSheetForm add;
    add.setAppModel(alice->app.get());
    friendsModelOf(*alice->app)->setSheet(mgkit::FriendsSheet::addFriend());
    add.setEmail(QStringLiteral(" bob@example.com "));
    ASSERT_TRUE(add.canSendInvite());
    add.sendInvite();
    ASSERT_TRUE(spinUntil([&] { return !add.invitedFooter().isEmpty(); }, 10s));
    // The footer repeats the field as typed, spaces included, which gives two spaces before the
    // address and one before the full stop. The field itself is emptied.
    EXPECT_EQ(add.invitedFooter(), "Invited  bob@example.com .");
    EXPECT_TRUE(add.email().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return alice->screen.sent()->count() == 1; }, 10s));
    EXPECT_EQ(alice->screen.sent()->value(0, "symbol").toString(), "envelope");
    friendsModelOf(*alice->app)->setSheet(std::nullopt);

    // The link opens the invitation sheet; the inviter's name is only what the link says.
    bob->app->openLink(QStringLiteral("mossygecko://friend?invite=invite-bob%40example.com&from=alice"));
    EXPECT_TRUE(bob->app->showsFriends());
    FriendSheetForm invite;
    invite.setAppModel(bob->app.get());
    // Nothing is set on this form by hand: its kind and inviter come from the sheet the link
    // opened, where from=alice becomes "@alice".
    EXPECT_EQ(invite.kind(), "invite");
    EXPECT_EQ(invite.invitedBy(), "@alice invited you");
    EXPECT_FALSE(invite.claimNote().isEmpty());
    // Bob claimed his handle in SetUp, so the sheet can go straight to accepting.
    EXPECT_FALSE(invite.needsHandle());
    ASSERT_TRUE(invite.canAccept());
    invite.accept();
    // The sheet closes by itself once the invitation is accepted; if it stays open, the model's
    // error text is printed.
    ASSERT_TRUE(spinUntil([&] { return !friendsModelOf(*bob->app)->sheet(); }, 10s)) << friendsModelOf(*bob->app)->errorText().toStdString();
    ASSERT_TRUE(spinUntil([&] { return bob->screen.friendList()->count() == 1 && alice->screen.sent()->count() == 0; }, 10s));
    EXPECT_EQ(bob->screen.friendList()->value(0, "handle").toString(), "alice");
}

TEST_F(LiveFriends, AccessChangedTwiceQuicklyKeepsBothAndPromptsWaitForApproval) {
    befriend();
    // The script holds a single turn, which is enough because only the first of bob's two prompts
    // is approved.
    mgkit::testing::saveScriptedAgent(alice->daemon, *alice->host, R"({"turns": [[{"text": "on it"}]]})");
    auto repo = mgkit::testing::gitProject(std::filesystem::path(alice->dir.path().toStdString()) / "web");
    auto project = await(alice->host->addProject(repo.string()));

    FriendDetail detail;
    detail.setAppModel(alice->app.get());
    detail.setHandle(QStringLiteral("bob"));
    // Waits for the project to show up as a row. Row 0 is the host's heading, row 1 the project
    // "web", and row 2 the switch for approving each message.
    ASSERT_TRUE(spinUntil([&] { return detail.access()->count() == 4; }, 10s));
    EXPECT_EQ(detail.access()->value(0, "title").toString(), "Access on " + alice->host->hostNameText());
    EXPECT_EQ(detail.access()->value(1, "name").toString(), "access-web");
    EXPECT_EQ(detail.access()->value(2, "name").toString(), "approve-each-message-" + alice->host->hostNameText());
    // Two changes before the host answered the first: the second builds on the first.
    detail.setLevel(1, QStringLiteral("readWrite"));
    detail.setApproves(2, true);
    // Read back at once, before the event loop is spun again, so the rows have to show the pending
    // changes rather than the host's last answer.
    EXPECT_EQ(detail.access()->value(1, "level").toString(), "readWrite");
    EXPECT_TRUE(detail.access()->value(2, "isOn").toBool());
    // The whole record is compared: had the second change started from the host's old state, the
    // project's ReadWrite would be lost while the policy still matched.
    const mgkit::FriendAccess both{"bob", {{project.id, mgkit::AccessLevel::ReadWrite}}, mgkit::RunPolicy::ApproveEachPrompt};
    ASSERT_TRUE(spinUntil([&] { return alice->accessOf("bob") == both; }, 10s));
    // Once no change is pending, the rows show what the host holds, so the next check proves the
    // level survived the handover.
    ASSERT_TRUE(spinUntil([&] { return !friendsModelOf(*alice->app)->pendingAccess(
                                    mgkit::FriendsModel::accessKey(alice->host->id(), "bob")); }, 10s));
    EXPECT_EQ(detail.access()->value(1, "level").toString(), "readWrite");
    EXPECT_FALSE(friendsModelOf(*alice->app)->hasError());

    // Bob asks through the ask sheet; the chat opens on his side and waits for alice.
    friendsModelOf(*bob->app)->setSheet(mgkit::FriendsSheet::ask("alice"));
    FriendSheetForm ask;
    ask.setAppModel(bob->app.get());
    ASSERT_TRUE(spinUntil([&] { return ask.projectsLoaded(); }, 10s));
    ASSERT_EQ(ask.projects()->count(), 1);
    EXPECT_EQ(ask.projects()->value(0, "line").toString(), "web \u00B7 " + alice->host->hostNameText() + " \u00B7 Read & write");
    // A project is listed, but with no message yet there is nothing to send.
    EXPECT_FALSE(ask.canAsk());
    ask.setMessage(QStringLiteral("  Fix the login page\n"));
    ASSERT_TRUE(ask.canAsk());
    ask.ask();
    ASSERT_TRUE(spinUntil([&] { return bob->screen.page() == "senderChat"; }, 20s)) << friendsModelOf(*bob->app)->errorText().toStdString();
    EXPECT_FALSE(friendsModelOf(*bob->app)->sheet());
    FriendChatPage sent;
    sent.setAppModel(bob->app.get());
    sent.setKind(QStringLiteral("sender"));
    sent.setHostId(bob->screen.pageHostId());
    sent.setSessionId(bob->screen.pageSessionId());
    ASSERT_TRUE(sent.found());
    EXPECT_EQ(sent.waitingText(), "Waiting for @alice to approve");

    // Alice sees the friend's chat with its prompt and approves it.
    const auto sessionId = bob->screen.pageSessionId();
    // The same session seen from the other end: alice's page uses her own host id and the "owner"
    // kind, but shares the session id with bob's page.
    FriendChatPage owned;
    owned.setAppModel(alice->app.get());
    owned.setKind(QStringLiteral("owner"));
    owned.setHostId(QString::fromStdString(alice->host->id()));
    owned.setSessionId(sessionId);
    ASSERT_TRUE(spinUntil([&] { return owned.approvals()->count() == 1; }, 10s));
    EXPECT_EQ(owned.banner(), "@bob's chat \u00B7 Read & write");
    // The prompt arrives trimmed of the leading spaces and the newline bob typed.
    EXPECT_EQ(owned.approvals()->value(0, "text").toString(), "Fix the login page");
    EXPECT_EQ(alice->screen.friendList()->value(0, "pending").toInt(), 1);
    // The badge counts prompts waiting for approval as well as friend requests.
    EXPECT_TRUE(spinUntil([&] { return alice->friendsBadge() == "1"; }, 10s)) << alice->friendsBadge().toStdString();
    owned.approve(0);
    ASSERT_TRUE(spinUntil([&] { return owned.approvals()->count() == 0; }, 20s));
    EXPECT_TRUE(spinUntil([&] { return alice->friendsBadge().isEmpty(); }, 10s)) << alice->friendsBadge().toStdString();
    ASSERT_TRUE(spinUntil([&] { return sent.waitingText().isEmpty(); }, 20s));

    // Bob's transcript of the chat shows what alice's agent answered.
    mgkit::ManualClock clock;
    mgkit::ChatTranscriptModel transcript(clock);
    // Bob reads the chat through his own host, although the agent runs on alice's.
    transcript.setHost(bob->host);
    transcript.setSessionId(sessionId);
    const auto answered = [&] {
        for (const auto& row : transcript.rows())
            if (const auto* a = row.entry.as<mgkit::entry::Assistant>(); a && a->text.view().find("on it") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(spinUntil([&] {
        // The transcript runs on the manual clock, so each poll moves it on by a second; without
        // that, its timed work would never come due.
        clock.advance(1s);
        return answered();
    }, 30s)) << transcript.lastError().toStdString();

    // A later prompt waits as well; declined, it never reaches the agent.
    await(bob->host->sendToFriendChat(sessionId.toStdString(), "delete everything"));
    // Approving the first prompt did not open the chat for good: the policy asks again for each
    // one.
    ASSERT_TRUE(spinUntil([&] { return owned.approvals()->count() == 1; }, 20s));
    owned.decline(0);
    ASSERT_TRUE(spinUntil([&] { return owned.approvals()->count() == 0; }, 20s));
    EXPECT_EQ(alice->screen.friendList()->value(0, "pending").toInt(), 0);
    EXPECT_FALSE(friendsModelOf(*alice->app)->hasError());

    // Forgetting the chat on bob's side leaves its page.
    sent.removeChat();
    ASSERT_TRUE(spinUntil([&] { return bob->screen.page() == "list" && !sent.found(); }, 20s));
}

} // namespace
} // namespace mgdesktop::testing
