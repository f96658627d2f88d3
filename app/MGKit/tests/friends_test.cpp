// The friends records' texts and edits, invitation links, the friends navigation state, and the
// friends requests' parameters and their failure without a connection.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "client_support.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Friends/FriendsController.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Protocol/HostRequest.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using mg_proto::friends::Friend;
using mg_proto::friends::FriendHost;
using mg_proto::friends::FriendRequest;
using mg_proto::friends::ProjectAccess;
using testing::await;

// A record for a host model that is not connected. The default id "h" turns up again in the
// expected routes.
HostRecord offline(std::string id = "h") { return HostRecord{id, "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true}; }

TEST(FriendRecords, Texts) {
    EXPECT_EQ(presence(Friend{"ann", "k", {}, 0}), "Offline");
    EXPECT_EQ(presence(Friend{"ann", "k", {{"a", "A"}}, 0}), "Online on A");
    EXPECT_EQ(presence(Friend{"ann", "k", {{"a", "A"}, {"b", "B"}}, 0}), "Online on A, B");

    // The title falls back from the handle to the email and then to the request id, so it is not
    // blank even when both optional fields are missing.
    EXPECT_EQ(title(FriendRequest{"r1", "ann", "ann@example.com", 0}), "@ann");
    EXPECT_EQ(title(FriendRequest{"r1", std::nullopt, "ann@example.com", 0}), "ann@example.com");
    EXPECT_EQ(title(FriendRequest{"r1", std::nullopt, std::nullopt, 0}), "r1");

    FriendChat chat;
    chat.handle = "maya";
    chat.projectName = "relay";
    chat.hostName = "Laptop";
    EXPECT_EQ(title(chat), "@maya \u00B7 relay \u00B7 Laptop");
    EXPECT_EQ(title(AccessLevel::Read), "Read only");
    EXPECT_EQ(title(AccessLevel::ReadWrite), "Read & write");
    EXPECT_LT(AccessLevel::Read, AccessLevel::ReadWrite);

    // Both have the same project id and name and differ by host, which is why the id joins the
    // two: "A/p" against "B/p".
    const FriendProject a{"A", "Studio", "p", "web", AccessLevel::Read}, b{"B", "Laptop", "p", "web", AccessLevel::ReadWrite};
    EXPECT_EQ(id(a), "A/p");
    EXPECT_NE(id(a), id(b));
    EXPECT_EQ(mentionSummary("ann", {}), "@ann \u00B7 0 shared projects");
    EXPECT_EQ(mentionSummary("ann", {a}), "@ann \u00B7 1 shared project");
    EXPECT_EQ(mentionSummary("ann", {a, b}), "@ann \u00B7 2 shared projects");
    EXPECT_EQ(mentionHelp({}), "");
    EXPECT_EQ(mentionHelp({a, b}), "web \u00B7 Studio \u00B7 Read only\nweb \u00B7 Laptop \u00B7 Read & write");

    // The image adds nothing to the text, not even a blank line; the text blocks are joined with
    // an empty line between them.
    mg_proto::domain::QueuedPrompt prompt{"q", {mg_proto::domain::prompt::Image{}, mg_proto::domain::prompt::Text{"one"},
                                                mg_proto::domain::prompt::Text{"two"}}};
    EXPECT_EQ(approvalText(prompt), "one\n\ntwo");
}

TEST(FriendRecords, AccessEdits) {
    // Project "p" is listed twice on purpose. Reading its level takes the first entry, while
    // setting it must clear both, or the old one would still answer.
    const FriendAccess access{"ann", {{"p", AccessLevel::Read}, {"q", AccessLevel::Read}, {"p", AccessLevel::ReadWrite}},
                              RunPolicy::ApproveEachPrompt};
    EXPECT_EQ(level(access, "p"), AccessLevel::Read);
    EXPECT_EQ(level(access, "x"), std::nullopt);
    // Every entry for the project goes; a level comes back once, at the end.
    auto set = setting(access, AccessLevel::ReadWrite, "p");
    EXPECT_EQ(set.projects, (std::vector<ProjectAccess>{{"q", AccessLevel::Read}, {"p", AccessLevel::ReadWrite}}));
    EXPECT_EQ(set.runPolicy, RunPolicy::ApproveEachPrompt);
    // No level means no access: the project's entries go and none is added.
    EXPECT_EQ(setting(access, std::nullopt, "p").projects, (std::vector<ProjectAccess>{{"q", AccessLevel::Read}}));

    FriendsState state;
    state.access = {access};
    // Qualified because the local variable of the same name hides the function.
    EXPECT_EQ(mgkit::access(state, "ann"), access);
    // A friend without a record reads as one with no projects and the Auto policy, so callers need
    // no separate case for a missing record.
    EXPECT_EQ(mgkit::access(state, "bo"), (FriendAccess{"bo", {}, RunPolicy::Auto}));
}

TEST(FriendRecords, StateReadsAsAWhole) {
    // Left open after "access" so that each case can finish the object with its own list.
    const std::string base = R"({"relayConnected":true,"friends":[],"incoming":[],"outgoing":[],"chats":[],"access":)";
    auto read = [](const std::string& text) { return decodeRecord<FriendsState>(mg_proto::json::parse(text)); };
    EXPECT_FALSE(read(base + "[]}").account);
    // Dropping the first character, the opening brace, lets the account go in front. A null
    // account reads the same as a missing one.
    EXPECT_FALSE(read(R"({"account":null,)" + base.substr(1) + "[]}").account);
    // One unknown level deep inside the access list fails the whole state; the bad entry is not
    // skipped.
    EXPECT_THROW(read(base + R"([{"handle":"a","projects":[{"projectId":"p","level":"admin"}],"runPolicy":"auto"}]})"),
                 std::exception);
}

// A handle has 3 to 20 characters, each a lowercase ASCII letter, a digit or an underscore. The
// two long cases sit on the limit, with 20 and 21 letters, and the accented one is refused for its
// letter, not its length.
TEST(FriendRecords, HandleRule) {
    const std::pair<const char*, bool> cases[] = {
        {"ab", false},  {"abc", true},  {"abcdefghijklmnopqrst", true}, {"abcdefghijklmnopqrstu", false},
        {"a_b9", true}, {"a-b", false}, {"a.b", false},                 {"Abc", false},
        {"a b", false}, {"@ab", false}, {"caf\u00e9", false},           {"", false},
    };
    for (auto [handle, valid] : cases) EXPECT_EQ(isValidHandle(QString::fromUtf8(handle)), valid) << handle;
}

TEST(FriendInvite, Links) {
    using I = std::optional<FriendInvite>;
    // The token is required and must not be empty, while the sender may be missing and then reads
    // as empty text. Of repeated tokens the first counts, unknown parameters are ignored, and
    // values are percent-decoded, so "t%2B1" becomes "t+1". Without the two slashes "friend" is a
    // path and not the link's host, so that form is refused.
    const std::pair<const char*, I> cases[] = {
        {"mossygecko://friend?invite=t1&from=ann", FriendInvite{"t1", "ann"}},
        {"mossygecko://friend?invite=t1", FriendInvite{"t1", ""}},
        {"mossygecko://friend?from=ann&invite=t1&invite=t2&x=1", FriendInvite{"t1", "ann"}},
        {"mossygecko://friend?invite=t%2B1&from=", FriendInvite{"t+1", ""}},
        {"mossygecko://friend?from=ann", std::nullopt},
        {"mossygecko://friend?invite&from=ann", std::nullopt},
        {"mossygecko://friend?invite=&from=ann", std::nullopt},
        {"mossygecko://pair?invite=t1&from=ann", std::nullopt},
        {"mossygecko:friend?invite=t1", std::nullopt},
        // Only the app's own links: a web page cannot pose as an invitation.
        {"https://friend?invite=t1&from=ann", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const auto& [link, want] : cases) EXPECT_EQ(FriendInvite::fromLink(QString::fromUtf8(link)), want) << link;
}

TEST(FriendsModel, NotifiesOnlyOnChangeAndRoutesChats) {
    FriendsModel model;
    // The spies have to be connected before the first change, since they count only signals sent
    // after that.
    QSignalSpy sheet(&model, &FriendsModel::sheetChanged), path(&model, &FriendsModel::pathChanged),
        error(&model, &FriendsModel::errorChanged);
    model.setSheet(FriendsSheet::ask("ann"));
    model.setSheet(FriendsSheet::ask("ann"));
    EXPECT_EQ(sheet.count(), 1);
    model.setSheet(FriendsSheet::ask("bo"));
    EXPECT_EQ(sheet.count(), 2);
    model.setError(QStringLiteral("x"));
    model.setError(QStringLiteral("x"));
    EXPECT_EQ(error.count(), 1);

    HostModel host(offline(), mg_crypto::KeyPair::generate(), "t");
    HostSnapshot snap;
    AgentSession theirs, mine;
    theirs.id = "s-friend";
    // The friend origin is what marks a session on this host as started by a friend. The other
    // direction, a chat followed on someone else's host, is found in the friends state's chats
    // instead.
    theirs.friend_ = mg_proto::friends::FriendOrigin{"ann", AccessLevel::Read, {}};
    mine.id = "s-own";
    snap.sessions = {theirs, mine};
    snap.friends = FriendsState{};
    FriendChat followed;
    followed.session.id = "s-away";
    snap.friends->chats = {followed};
    host.restore(snap, ConnectionState::connected());

    EXPECT_EQ(FriendsModel::routeOf("s-friend", host), FriendsRoute::ownerChat("h", "s-friend"));
    EXPECT_EQ(FriendsModel::routeOf("s-away", host), FriendsRoute::senderChat("h", "s-away"));
    // A session that is neither has no friends route, and that is how show() knows to leave the
    // friends screens.
    EXPECT_EQ(FriendsModel::routeOf("s-own", host), std::nullopt);
    model.show(FriendsRoute::friendOf("ann"));
    model.show(std::optional<std::string>("s-away"), &host);
    // Showing a chat replaces the path; the friend shown before it is not kept underneath.
    EXPECT_EQ(model.path(), std::vector{FriendsRoute::senderChat("h", "s-away")});
    model.show(std::optional<std::string>("s-own"), &host);
    EXPECT_TRUE(model.path().empty());
    model.show(std::optional<std::string>("s-friend"), nullptr);
    EXPECT_TRUE(model.path().empty());
    // The three changes are the friend, the chat in its place, and the clearing for the own
    // session. The last call finds the path already empty and sends nothing.
    EXPECT_EQ(path.count(), 3);
    // The sheet and the error are left alone.
    EXPECT_TRUE(model.sheet() && model.hasError());
}

// Spaces and at signs are stripped from both ends, even when mixed, and the rest is lowercased.
// Those inside the text stay, as in "a@b".
TEST(FriendsController, SearchText) {
    EXPECT_EQ(FriendsController::searchText(QStringLiteral("  @Ann@ ")), "ann");
    EXPECT_EQ(FriendsController::searchText(QStringLiteral("\t@@ @")), "");
    EXPECT_EQ(FriendsController::searchText(QStringLiteral("@ann bo@")), "ann bo");
    EXPECT_EQ(FriendsController::searchText(QStringLiteral("a@b")), "a@b");
}

TEST(HostFriendsRequests, Parameters) {
    using mg_proto::friends::AccountSecret;
    // A default-constructed value is JSON null. Creating an account sends a missing email as null,
    // while the imported secret leaves the key out, so the two cases expect different shapes.
    const JSONValue null;
    const std::tuple<HostRequest, std::string, JSONValue> cases[] = {
        {HostRequest::accountCreate("ann", std::nullopt), "accountCreate", {{"handle", "ann"}, {"email", null}}},
        {HostRequest::accountCreate("ann", "a@x"), "accountCreate", {{"handle", "ann"}, {"email", "a@x"}}},
        {HostRequest::accountImport(AccountSecret{"ann", std::nullopt, "s"}), "accountImport",
         {{"secret", {{"handle", "ann"}, {"secretKey", "s"}}}}},
        {HostRequest::friendAccessSet(FriendAccess{"ann", {{"p", AccessLevel::ReadWrite}}, RunPolicy::ApproveEachPrompt}),
         "friendAccessSet",
         {{"access", {{"handle", "ann"}, {"projects", JSONValue::Array{JSONValue{{"projectId", "p"}, {"level", "readWrite"}}}},
                      {"runPolicy", "approveEachPrompt"}}}}},
        {HostRequest::friendChatStart("ann", "A", "p", "hi"), "friendChatStart",
         {{"handle", "ann"}, {"hostId", "A"}, {"projectId", "p"}, {"text", "hi"}}},
        {HostRequest::friendRespond("r", false), "friendRespond", {{"requestId", "r"}, {"accept", false}}},
        {HostRequest::friendPromptDecline("s", "q"), "friendPromptDecline", {{"sessionId", "s"}, {"promptId", "q"}}},
    };
    for (const auto& [request, method, params] : cases) {
        EXPECT_EQ(request.method(), method);
        // Asserted because the next line dereferences the optional.
        ASSERT_TRUE(request.params()) << method;
        EXPECT_EQ(*request.params(), params) << method << ": " << request.params()->text();
    }
}

TEST(HostFriendsRequests, WithoutAConnectionEachFailsAtOnce) {
    HostModel host(offline(), mg_crypto::KeyPair::generate(), "t");
    const FriendProject project{"A", "Studio", "p", "web", AccessLevel::Read};
    const FriendAccess access{"ann", {}, RunPolicy::Auto};
    // The calls are stored as functions so that nothing starts before the loop runs it. Each
    // coroutine reaches its captures through its lambda object, so the vector has to stay alive
    // until the task is finished; awaiting inside the loop ensures that.
    std::vector<std::function<QCoro::Task<void>()>> calls{
        [&]() -> QCoro::Task<void> { co_await host.createAccount("ann", std::nullopt); },
        [&]() -> QCoro::Task<void> { co_await host.searchFriends("a"); },
        [&]() -> QCoro::Task<void> { co_await host.setAccess(access); },
        [&]() -> QCoro::Task<void> { co_await host.startFriendChat("ann", project, "hi"); },
        [&]() -> QCoro::Task<void> { co_await host.approveFriendPrompt("s", "q"); },
    };
    for (auto& call : calls) {
        try {
            await(call());
            // Reached only when the call succeeds. It records the failure and lets the remaining
            // calls run.
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "The connection closed.");
        }
    }
    EXPECT_EQ(host.friendChat("s"), nullptr);
}

// A failed action lands in the model's error and skips its completion and navigation.
TEST(FriendsController, FailuresReachTheModel) {
    QTemporaryDir dir;
    // The preferences go to a temporary folder, so the test leaves the user's own settings alone.
    HostDirectory directory(QStringLiteral("t"), DirectoryPreferences(dir.filePath("prefs.ini"), "mg.test."));
    FriendsModel model;
    // This host is passed to the controller directly and not added to the directory, so the later
    // calls, which take no host, find none that holds the account.
    HostModel host(offline(), mg_crypto::KeyPair::generate(), "t");
    FriendsController ctl(directory, &model);
    bool done = false;
    // The call returns before the request has failed, so the test spins the event loop until the
    // error shows. The flag is captured by reference and has to outlive that wait.
    ctl.createAccount(&host, QStringLiteral(" ann "), QString(), [&] { done = true; });
    ASSERT_TRUE(testing::spinUntil([&] { return model.hasError(); }));
    EXPECT_EQ(model.errorText(), "The connection closed.");
    EXPECT_FALSE(done);

    // Without a host that holds the account: an invitation still completes, a removal still
    // returns to the list, and nothing is sent.
    model.clearError();
    // The path is filled first, as otherwise the check that the removal empties it would pass
    // without the removal doing anything.
    model.show(FriendsRoute::friendOf("ann"));
    ctl.invite(QStringLiteral("a@x"), [&] { done = true; });
    ctl.remove("ann");
    // Neither call is awaited, so one wait covers both outcomes. Only then does the missing error
    // mean something.
    ASSERT_TRUE(testing::spinUntil([&] { return done && model.path().empty(); }));
    EXPECT_FALSE(model.hasError());
    // With no host to ask, a search gives an empty list and does not throw.
    EXPECT_TRUE(await(ctl.search(QStringLiteral("ann"))).empty());
}

} } // namespace
} // namespace mgkit
