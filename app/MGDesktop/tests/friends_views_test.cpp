// The friends screens over the built-in sample: the list's sections and rows, a friend's page
// with its access editor, the chat pages, the sheets and the error alert.
#include <algorithm>
#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "MGDesktop/Friends/FriendChatPage.hpp"
#include "MGDesktop/Friends/FriendsPart.hpp"
#include "MGDesktop/Friends/FriendDetail.hpp"
#include "MGDesktop/Friends/FriendSheetForm.hpp"
#include "MGDesktop/Friends/FriendsScreen.hpp"
#include "MGDesktop/Friends/HostAccountModel.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/StateIcon.hpp"
#include "MGKit/Samples/SampleData.hpp"
#include "MGKit/Workspace/ChatViewModel.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

// The fixture adds one shortcut to the sample window. Tests that need other data restore a changed
// snapshot into this host, and the loaded screens then show that data.
struct FriendsViews : SampleMainWindow {
    mgkit::HostModel* sampleHost() const { return app->hosts()->directory().friendsHost(); }
};

// The first half asks a FriendsScreen built by the test, with no window loaded. The second half
// loads the screens and looks for the same rows as items, by object name.
TEST_F(FriendsViews, TheListShowsEachSection) {
    FriendsScreen screen;
    screen.setAppModel(app.get());
    ASSERT_TRUE(screen.hasAccount());
    EXPECT_EQ(screen.ownHandle(), "@sam");
    ASSERT_EQ(screen.requests()->count(), 1);
    // The name of a row's button carries the handle, so a test can find the button of one
    // particular request.
    EXPECT_EQ(screen.requests()->value(0, "acceptName").toString(), "accept-request-@lena");
    ASSERT_EQ(screen.friendList()->count(), 2);
    // The offline friend comes first and maya, who is online in the sample, second: being online
    // does not move a friend up.
    EXPECT_EQ(screen.friendList()->value(0, "title").toString(), "@jonas");
    EXPECT_EQ(screen.friendList()->value(0, "presence").toString(), "Offline");
    ASSERT_EQ(screen.sent()->count(), 2);
    // The symbol tells the two kinds of sent request apart: a person for a handle, an envelope for
    // an email address.
    EXPECT_EQ(screen.sent()->value(0, "symbol").toString(), "person");
    EXPECT_EQ(screen.sent()->value(1, "title").toString(), "priya@example.com");
    EXPECT_EQ(screen.sent()->value(1, "symbol").toString(), "envelope");
    EXPECT_EQ(screen.friendsFooter(), "");
    EXPECT_EQ(screen.deleteTitle(), "Delete @sam?");
    EXPECT_TRUE(screen.deleteMessage().startsWith("Your handle @sam, its email address"));

    loadFriends();
    // The window fills while the event loop runs, so wait for the list before looking for single
    // rows.
    ASSERT_TRUE(spinUntil([&] { return shown("friends-list"); }, 10s));
    // These are EXPECTs with the name streamed in, so one missing item does not hide the others.
    for (auto name : {"friends-own-handle", "accept-request-@lena", "decline-request-@lena", "friend-row-maya",
                      "friend-row-jonas", "add-friend-button", "withdraw-request-@omar",
                      "withdraw-request-priya@example.com", "delete-account-button"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_EQ(find("friends-own-handle")->property("text").toString(), "@sam");
}

TEST_F(FriendsViews, AFriendsPageEditsAccessAndOpensChats) {
    loadFriends();
    ASSERT_TRUE(spinUntil([&] { return shown("friend-row-maya"); }, 10s));
    // Navigation goes through the route path of the app's friends model, as no row is clicked
    // here.
    friendsModelOf(*app)->push(mgkit::FriendsRoute::friendOf("maya"));
    ASSERT_TRUE(spinUntil([&] { return shown("friend-detail"); }, 10s));
    EXPECT_EQ(find("friend-presence")->property("text").toString(), "Online on Maya's laptop");
    EXPECT_TRUE(find("ask-friend-button")->property("enabled").toBool());

    // This FriendDetail belongs to the test and is separate from the loaded page's own. Both read
    // the same app, so the row names it gives are the object names of the page's items.
    FriendDetail detail;
    detail.setAppModel(app.get());
    detail.setHandle(QStringLiteral("maya"));
    // The access editor is one flat list. Each row has a "kind", such as header, project or
    // toggle, and the code below picks rows by kind instead of by a fixed index.
    ASSERT_GE(detail.access()->count(), 3);
    EXPECT_EQ(detail.access()->value(0, "kind").toString(), "header");
    // The sample host shares two projects with maya and asks for approval.
    int toggle = -1;
    // The loop keeps the index of the last toggle row. It stays -1 when there is none, and the
    // assertion below stops the test before that index is used.
    for (int r = 0; r < detail.access()->count(); ++r)
        if (detail.access()->value(r, "kind").toString() == "toggle") toggle = r;
    ASSERT_GE(toggle, 0);
    // Each project's picker shows the level the host holds, once its options are in.
    for (int r = 0; r < detail.access()->count(); ++r) {
        if (detail.access()->value(r, "kind").toString() != "project") continue;
        const auto level = detail.access()->value(r, "level").toString();
        // An empty level means the friend has no access to the project and shows as "None". Any
        // other value must be a name that accessLevelFrom knows, because its result is
        // dereferenced unchecked.
        const auto want = level.isEmpty() ? QStringLiteral("None") : mgkit::title(*mgkit::accessLevelFrom(level));
        EXPECT_EQ(find(detail.access()->value(r, "name").toString())->property("currentText").toString(), want) << r;
    }
    EXPECT_TRUE(detail.access()->value(toggle, "isOn").toBool());
    EXPECT_TRUE(shown(detail.access()->value(toggle, "name").toString()));
    EXPECT_EQ(detail.senderChats()->count(), 1);
    EXPECT_EQ(detail.senderChats()->value(0, "name").toString(), "sender-chat-Rate limiting in the relay");

    // A change the host cannot take leaves the editor on the host's state and says why.
    detail.setApproves(toggle, false);
    // The failure arrives later and lands in the app's shared friends model, not in this
    // FriendDetail. That is why the loaded window raises the alert for a change made on the test's
    // own object.
    ASSERT_TRUE(spinUntil([&] { return friendsModelOf(*app)->hasError(); }, 5s));
    EXPECT_TRUE(detail.access()->value(toggle, "isOn").toBool());
    EXPECT_TRUE(spinUntil([&] { return shown("friends-error-alert"); }, 5s));

    // This also moves the shared path, so the loaded window follows to the chat page.
    detail.openSenderChat(0);
    ASSERT_TRUE(spinUntil([&] { return shown("friend-sender-chat"); }, 10s));
    EXPECT_TRUE(shown("friend-composer"));
    EXPECT_TRUE(shown("remove-friend-chat"));
    EXPECT_FALSE(shown("attach-button"));

    // The path is set as a whole instead of pushed to. Neither the host nor the chat exists, so
    // the page has to show its not-found state.
    friendsModelOf(*app)->setPath({mgkit::FriendsRoute::ownerChat("nowhere", "gone")});
    EXPECT_TRUE(spinUntil([&] { return shown("friend-chat-not-found"); }, 10s));
}

// The chat rows of a friend's page draw the chat's state icon stack at 16, as the sidebar does:
// a working chat with a background task cycles the working and monitoring marks, each in the
// sidebar's colour of its state.
TEST_F(FriendsViews, FriendChatRowsDrawTheChatsStateStackInTheSidebarsColours) {
    // The snapshot is a local copy. Nothing changed in it reaches the app until restore() is
    // called.
    auto snapshot = mgkit::SampleData::host();
    std::string handle, title;
    // The empty handle doubles as the "none found yet" flag: the first chat with a friend fills
    // it, and later chats are left alone.
    for (auto& c : snapshot.sessions)
        if (c.friend_ && handle.empty()) {
            handle = c.friend_->handle;
            title = c.title;
            c.activity = mgkit::AgentActivity::Working;
            c.backgroundTasks.push_back(mgkit::AgentBackgroundTask{"task", "Build", "shell", "npm run build", std::nullopt, std::nullopt, 0, std::nullopt});
        }
    ASSERT_FALSE(handle.empty());
    // Restored as connected, and before the page is loaded, so that the page is built from the
    // changed chat.
    sampleHost()->restore(snapshot, mgkit::ConnectionState::connected());
    FriendDetail detail;
    detail.setAppModel(app.get());
    detail.setHandle(QString::fromStdString(handle));
    ASSERT_GE(detail.ownerChats()->count(), 1);
    EXPECT_EQ(detail.ownerChats()->value(0, "stateIcons").toStringList(), (QStringList{"doing", "monitoring"}));

    loadFriends();
    friendsModelOf(*app)->push(mgkit::FriendsRoute::friendOf(handle));
    // The item's name contains the chat's title, which is why the loop above kept the title next
    // to the handle.
    const auto name = QString::fromStdString("owner-chat-" + title + "-states");
    ASSERT_TRUE(spinUntil([&] { return shown(name); }, 10s));
    auto* stack = qobject_cast<QQuickItem*>(find(name));
    EXPECT_EQ(stack->property("glyphSize").toReal(), 16);
    EXPECT_EQ(stack->property("states").toStringList(), (QStringList{"doing", "monitoring"}));
    auto* icon = qobject_cast<QQuickItem*>(findItemNamed(stack, name + "-icon"));
    ASSERT_NE(icon, nullptr);
    // Each mark of the cycle in its state's colour, not the text's.
    for (const auto& state : {std::string("doing"), std::string("monitoring")}) {
        // The stack shows one mark at a time. Wait until it reaches this state and read the colour
        // straight away, before the cycle moves on.
        ASSERT_TRUE(spinUntil([&] { return stack->property("shownState").toString().toStdString() == state; }, 5s)) << state;
        // The expected colour depends on the theme, so the stack's own "dark" property chooses the
        // variant.
        const auto rgb = mgkit::rgb(mgkit::color(*mgkit::stateIconNamed(state)), stack->property("dark").toBool());
        ASSERT_TRUE(rgb);
        // The OR adds full alpha to the plain colour: 0x336699 becomes 0xff336699. QColor::rgb()
        // reports opaque alpha on both sides, so just red, green and blue are compared.
        EXPECT_EQ(icon->property("color").value<QColor>().rgb(), QColor::fromRgb(QRgb(0xff000000u | *rgb)).rgb()) << state;
    }
    saveShot(qobject_cast<QQuickWindow*>(stack->window()), "friend-chat-row-states.png");
}

// An unread chat a friend started on this host is marked read by its page alone: the chat
// view inside sends no mark of its own, so one opening asks once.
TEST_F(FriendsViews, AnOpenedFriendChatIsMarkedByItsPageNotAgainByItsView) {
    auto snapshot = mgkit::SampleData::host();
    std::string owned;
    // Every friend chat is made unread, but only the first one's id is kept, and that is the chat
    // opened below.
    for (auto& c : snapshot.sessions)
        if (c.friend_) {
            c.unread = true;
            if (owned.empty()) owned = c.id;
        }
    ASSERT_FALSE(owned.empty());
    sampleHost()->restore(snapshot, mgkit::ConnectionState::connected());
    loadFriends();
    friendsModelOf(*app)->push(mgkit::FriendsRoute::ownerChat(sampleHost()->id(), owned));
    ASSERT_TRUE(spinUntil([&] { return shown("friend-owner-chat"); }, 10s));
    auto* page = qobject_cast<QQuickItem*>(find("friend-owner-chat"));
    ASSERT_NE(page, nullptr);
    // The search starts at the page, so a chat view elsewhere in the window cannot be taken for
    // this one.
    auto* view = page->findChild<QQuickItem*>(QStringLiteral("chat-view"));
    ASSERT_NE(view, nullptr);
    auto* model = qobject_cast<mgkit::ChatViewModel*>(view->property("model").value<QObject*>());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->sessionId().toStdString(), owned);
    // The absence of a mark cannot be waited for. Half a second of event loop gives a wrong one
    // the time to appear before the count is read.
    mgkit::testing::spinFor(500ms);
    EXPECT_FALSE(view->property("marksRead").toBool());
    EXPECT_EQ(model->markedRead(), 0);
}

// A friend whose host, projects and chats carry names of 300 characters, on a narrow window:
// every text of the page elides or wraps inside its column, and each access picker stays whole
// inside the window, in reach.
TEST_F(FriendsViews, LongNamesStayInTheColumnAndThePickersInReach) {
    // The phrase has 23 characters, so 14 copies make 322, cut to 300. The result has spaces where
    // a text can wrap and 22-character words where it cannot.
    QString word;
    while (word.size() < 300) word += QStringLiteral("Workstation-of-the-lab ");
    const auto longName = word.left(300).toStdString();
    auto snapshot = mgkit::SampleData::host();
    ASSERT_TRUE(snapshot.friends);
    for (auto& f : snapshot.friends->friends)
        if (f.handle == "maya") f.hosts = {{"maya-host", longName}, {"maya-other", longName}};
    // The project's own name comes last, so these display names can differ only after the first
    // 300 characters.
    for (auto& p : snapshot.projects) p.displayName = longName + " " + p.name;
    for (auto& c : snapshot.friends->chats) {
        c.session.title = longName;
        c.hostName = longName;
        c.projectName = longName;
    }
    sampleHost()->restore(snapshot, mgkit::ConnectionState::connected());

    loadFriends();
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    // The narrowest the window goes.
    window->resize(std::max(800, window->minimumWidth()), std::max(600, window->minimumHeight()));
    ASSERT_TRUE(spinUntil([&] { return shown("friend-row-maya"); }, 10s));
    friendsModelOf(*app)->push(mgkit::FriendsRoute::friendOf("maya"));
    ASSERT_TRUE(spinUntil([&] { return shown("friend-detail"); }, 10s));
    // Items can still move after the page first shows. Let the layout settle before anything is
    // measured.
    mgkit::testing::spinFor(300ms);
    // Proves that the long name reached the page. With short names the measurements below would
    // pass without testing anything.
    ASSERT_TRUE(find("friend-presence")->property("text").toString().startsWith("Online on Workstation"));

    auto* scroll = qobject_cast<QQuickItem*>(find("friend-detail-scroll"));
    auto* column = qobject_cast<QQuickItem*>(find("friend-detail-column"));
    ASSERT_TRUE(scroll && column);
    // The right edge of the visible area in scene coordinates, the common scale for the items
    // measured below. The 0.5 in the comparisons allows for fractions of a pixel.
    const qreal right = scroll->mapToScene(QPointF(scroll->width(), 0)).x();
    EXPECT_LE(right, window->width() + 0.5);
    EXPECT_LE(column->width(), scroll->width());
    QStringList past;
    // The items that cross the edge are collected in `past`, so a failure lists them instead of
    // only saying that there were some.
    itemsReachingPast(column, right, past);
    EXPECT_TRUE(past.isEmpty()) << past.join('\n').toStdString();

    FriendDetail detail;
    detail.setAppModel(app.get());
    detail.setHandle(QStringLiteral("maya"));
    int pickers = 0;
    for (int r = 0; r < detail.access()->count(); ++r) {
        if (detail.access()->value(r, "kind").toString() != "project") continue;
        ++pickers;
        auto* picker = qobject_cast<QQuickItem*>(find(detail.access()->value(r, "name").toString()));
        ASSERT_NE(picker, nullptr) << r;
        EXPECT_TRUE(picker->isVisible()) << r;
        // A picker narrower than its implicit width has been squeezed by the long name beside it.
        EXPECT_GE(picker->width(), picker->implicitWidth() - 0.5) << r;
        const auto at = picker->mapToScene(QPointF(0, 0));
        EXPECT_GE(at.x(), column->mapToScene(QPointF(0, 0)).x() - 0.5) << r;
        EXPECT_LE(at.x() + picker->width(), right + 0.5) << r;
    }
    // Without this count the loop would also pass on a page that has no project row.
    EXPECT_GE(pickers, 2);
    saveShot(window, QStringLiteral("friend-detail-long-names.png"));
}

TEST_F(FriendsViews, OwnerChatShowsApprovalCards) {
    const auto owned = app->hosts()->directory().ownerFriendChats(std::nullopt);
    ASSERT_FALSE(owned.empty());
    // A reference into `owned`, which therefore has to live as long as `chat` is used.
    const auto& chat = owned.front();
    FriendChatPage page;
    page.setAppModel(app.get());
    page.setKind(QStringLiteral("owner"));
    page.setHostId(QString::fromStdString(chat.host->id()));
    page.setSessionId(QString::fromStdString(chat.session.id));
    ASSERT_TRUE(page.found());
    // The banner joins the handle and the access level with a middle dot: "@", the handle, "'s
    // chat · " and then the level's title.
    EXPECT_EQ(page.banner(), "@" + QString::fromStdString(chat.session.friend_->handle) + "'s chat \u00B7 " +
                                 mgkit::title(chat.session.friend_->level));
    EXPECT_EQ(page.approvals()->count(), static_cast<int>(chat.session.friend_->pendingPrompts.size()));

    loadFriends();
    friendsModelOf(*app)->setPath({mgkit::FriendsRoute::ownerChat(chat.host->id(), chat.session.id)});
    ASSERT_TRUE(spinUntil([&] { return shown("friend-owner-chat"); }, 10s));
    EXPECT_EQ(find("friend-chat-banner")->property("text").toString(), page.banner());
    // Visibility is compared with the count, so the check holds whether or not the sample chat has
    // prompts waiting.
    EXPECT_EQ(shown("friend-approvals"), page.approvals()->count() > 0);
}

TEST_F(FriendsViews, SheetsOpenCleanAndCheckTheirInput) {
    loadFriends();
    // Set before any sheet is open, so that opening one has something to clear.
    friendsModelOf(*app)->setError(QStringLiteral("old failure"));
    friendsModelOf(*app)->setSheet(mgkit::FriendsSheet::addFriend());
    ASSERT_TRUE(spinUntil([&] { return shown("friend-search-field"); }, 10s));
    // A new sheet starts without the last failure, and the alert waits while a sheet is open.
    EXPECT_FALSE(friendsModelOf(*app)->hasError());
    friendsModelOf(*app)->setError(QStringLiteral("The connection closed."));
    EXPECT_TRUE(spinUntil([&] { return shown("friends-sheet-error"); }, 5s));
    EXPECT_FALSE(shown("friends-error-alert"));
    // Nothing has been typed into the search field, so there is nobody to invite yet.
    EXPECT_FALSE(find("friend-invite-button")->property("enabled").toBool());

    FriendSheetForm form;
    form.setAppModel(app.get());
    // The form asks for little: "a@" is enough to send, while "nobody", which has no @, is not.
    form.setEmail(QStringLiteral("a@"));
    EXPECT_TRUE(form.canSendInvite());
    form.setEmail(QStringLiteral("nobody"));
    EXPECT_FALSE(form.canSendInvite());

    friendsModelOf(*app)->setSheet(mgkit::FriendsSheet::createHandle("no-such-host"));
    // The form was not told about the new sheet. It follows the shared friends model, so wait
    // until it has switched kind.
    ASSERT_TRUE(spinUntil([&] { return form.kind() == "createHandle"; }, 5s));
    // Handles are lowercased as they are set.
    form.setHandle(QStringLiteral("Tovrin_9"));
    EXPECT_EQ(form.handle(), "tovrin_9");
    // The handle is filled in, but the sheet names a host the app does not have, so nothing can be
    // created.
    EXPECT_FALSE(form.canCreate());
    EXPECT_FALSE(form.showsHostPicker());

    friendsModelOf(*app)->setSheet(mgkit::FriendsSheet::inviteFrom({"t", "ann"}));
    ASSERT_TRUE(spinUntil([&] { return shown("friend-invite-title"); }, 5s));
    EXPECT_EQ(find("friend-invite-title")->property("text").toString(), "@ann invited you");
    EXPECT_TRUE(form.canAccept()); // the sample host holds an account
    EXPECT_FALSE(form.needsHandle());

    // An error left when the sheet closes shows in the window's alert.
    friendsModelOf(*app)->setError(QStringLiteral("The connection closed."));
    friendsModelOf(*app)->setSheet(std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return shown("friends-error-alert"); }, 5s));
}

TEST_F(FriendsViews, HostAccountStates) {
    HostAccountModel account;
    account.setAppModel(app.get());
    auto* sam = sampleHost();
    ASSERT_NE(sam, nullptr);
    account.setHostId(QString::fromStdString(sam->id()));
    EXPECT_EQ(account.state(), "handle");
    EXPECT_EQ(account.handleText(), "@sam");
    EXPECT_EQ(account.identifier(), "host-account-" + sam->hostNameText());
    for (auto* h : app->hosts()->hosts()) {
        if (h == sam || h->account()) continue;
        // One model is pointed from host to host by id, so its state must follow the new id and
        // keep nothing of the last host.
        account.setHostId(QString::fromStdString(h->id()));
        // A connected host without an account is offered sam's. For a host that is not connected,
        // no state is checked here.
        if (h->isConnected()) {
            EXPECT_EQ(account.state(), "copy");
            EXPECT_EQ(account.copyTitle(), "Use @sam on " + h->hostNameText());
        }
    }
}

} // namespace
} // namespace mgdesktop::testing
