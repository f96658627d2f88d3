// The friends account against the fake relay's friends service, with real daemons: creating,
// exporting (only on this host), importing elsewhere, signing in again after a redial, the
// relay's pushes, removal, and a host without a relay.
#include <sys/stat.h>

#include <thread>

#include "mg_proto/friends/state.hpp"
#include "mgd/tests/relay/hosts.hpp"

namespace mgd::relay_testing {
namespace {

namespace fr = mg_proto::friends;
namespace req = mg_proto::messages::requests;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// Passes the handle and email on exactly as given, so tests can send untidy input.
Request create(std::string handle, std::optional<std::string> email = std::nullopt) {
    return Request::make<K::AccountCreate>(req::AccountCreate{std::move(handle), std::move(email)});
}

// Counts over all hosts that use this relay since it started, so an exact count needs a test where
// one host sends that method. Each request must carry a method, as the lookup is dereferenced
// unchecked.
std::size_t count_method(const FakeRelay& relay, std::string_view method) {
    std::size_t n = 0;
    for (const auto& r : relay.requests())
        if (r.find("method")->as_string() == method) ++n;
    return n;
}

// Follows one key from its creation on the first host, through its export, to its import on a
// second host.
TEST(FriendsAccount, CreatedAccountIsExportedOnlyOnThisHostAndImportedElsewhere) {
    FakeRelay relay;
    auto a = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(a->host_id()));
    Client app(*a, a->token());
    auto before = friends_of(app);
    EXPECT_FALSE(before.account);
    // The host is already registered at the relay here, so this flag speaks of a signed-in account
    // and not of the control socket.
    EXPECT_FALSE(before.relayConnected);

    // The leading @ signs are dropped and the handle is lower-cased, so "@@Alice" becomes "alice".
    // An email of spaces alone counts as none.
    auto account = mg_proto::json::from_value<fr::Account>(app.call(create("@@Alice", "   ")));
    EXPECT_EQ(account.handle, "alice");
    EXPECT_EQ(account.email, std::nullopt);
    auto reg = relay.requests().back();
    EXPECT_EQ(reg.find("method")->as_string(), "accountRegister");
    // A missing email is sent as an explicit null; the key itself has to be there, or the lookup
    // would have nothing to dereference.
    EXPECT_TRUE(reg.find("params")->find("email")->is_null());
    auto after = friends_of(app);
    ASSERT_TRUE(after.account);
    EXPECT_EQ(after.account->handle, "alice");
    EXPECT_TRUE(after.relayConnected);
    EXPECT_EQ(app.failure(create("alice2")), "this host already uses an account");

    struct stat st {};
    ASSERT_EQ(::stat((a->data() / "account.key").c_str(), &st), 0);
    // The mask keeps the permission bits: the owner may read and write, and nobody else has
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    auto secret = mg_proto::json::from_value<fr::AccountSecret>(app.call(Request::make<K::AccountExport>()));
    EXPECT_EQ(secret.handle, "alice");
    // The file holds 32 raw bytes; base64 turns them into 11 groups of 4 characters, padding
    // included, which makes 44.
    EXPECT_EQ(secret.secretKey.size(), 44u);
    {
        // The same paired device through the relay may not have the key.
        Client phone(connect_url(relay, *a), std::nullopt, app.key());
        // The phone reuses the key of a device that was just allowed to export, so the refusal
        // comes from the path it connects by and not from a lack of pairing.
        EXPECT_EQ(phone.failure(Request::make<K::AccountExport>()), "the account key can only be exported on this host");
    }

    auto b = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(b->host_id()));
    Client on_b(*b, b->token());
    auto imported = mg_proto::json::from_value<fr::Account>(
        on_b.call(Request::make<K::AccountImport>(req::AccountImport{fr::AccountSecret{"someone", std::nullopt, secret.secretKey}})));
    // The imported secret said "someone", yet the account comes back as "alice": the handle
    // follows from the key, not from the name written beside it.
    EXPECT_EQ(imported.handle, "alice");
    EXPECT_EQ(imported.publicKey, account.publicKey);
    EXPECT_EQ(testing::slurp(b->data() / "account.key"), testing::slurp(a->data() / "account.key"));
    EXPECT_EQ(on_b.failure(Request::make<K::AccountImport>(req::AccountImport{secret})),
              "this host already uses @alice; remove it first");
}

TEST(FriendsAccount, SignsInAgainAfterARedialAndTakesTheRelaysPushes) {
    FakeRelay relay;
    auto a = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(a->host_id()));
    Client app(*a, a->token());
    app.call(create("alice"));
    relay.drop_host(a->host_id());
    // Registrations add up over the relay's life, so waiting for the second one proves the redial;
    // a wait for one would return at once.
    ASSERT_TRUE(relay.wait_registered(a->host_id(), 2));
    auto signed_in = state_when(app, [&](const fr::FriendsState& s) { return s.relayConnected; });
    // The first connection registered the account, so the single sign-in belongs to the redial.
    EXPECT_EQ(count_method(relay, "accountSignIn"), 1u);

    // A friend request that the relay pushes shows in the state.
    fr::RelayFriends pushed;
    // The pushed state carries the account as well, so it is filled with the one the host already
    // has and the request is the one thing that differs.
    pushed.account = *signed_in.account;
    pushed.incoming.push_back(fr::FriendRequest{"r1", "bob", std::nullopt, 5});
    ASSERT_TRUE(relay.send_to_host(a->host_id(), R"({"type":"friends","state":)" + mg_proto::json::to_text(pushed) + "}"));
    auto with_request = state_when(app, [](const fr::FriendsState& s) { return !s.incoming.empty(); });
    EXPECT_EQ(with_request.incoming[0].handle, std::optional<std::string>("bob"));

    // The relay's notice for another handle changes nothing; for this one it forgets the account.
    ASSERT_TRUE(relay.send_to_host(a->host_id(), R"({"type":"accountDeleted","handle":"carol"})"));
    ASSERT_TRUE(relay.send_to_host(a->host_id(), R"({"type":"accountDeleted","handle":"alice"})"));
    state_when(app, [](const fr::FriendsState& s) { return !s.account; });
    EXPECT_FALSE(std::filesystem::exists(a->data() / "account.key"));
    // Still two: forgetting the account did not make the host register its control socket again.
    EXPECT_EQ(relay.registrations(a->host_id()), 2);
}

// Sets removal against deletion: removal signs out and erases the key here but leaves the handle
// registered, while deletion gives the handle back.
TEST(FriendsAccount, RemovalSignsOutAndForgets) {
    FakeRelay relay;
    auto a = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(a->host_id()));
    Client app(*a, a->token());
    EXPECT_EQ(app.failure(Request::make<K::AccountRemove>()), "this host has no friends account; create or import one first");
    app.call(create("alice"));
    EXPECT_TRUE(app.call(Request::make<K::AccountRemove>()).is_null());
    EXPECT_EQ(count_method(relay, "accountSignOut"), 1u);
    EXPECT_FALSE(friends_of(app).account);
    EXPECT_FALSE(std::filesystem::exists(a->data() / "account.key"));
    // The handle stays taken at the relay; deleting it there frees it.
    EXPECT_EQ(app.failure(create("alice")), "@alice is taken");
    app.call(create("alicia"));
    EXPECT_TRUE(app.call(Request::make<K::AccountDelete>()).is_null());
    // Succeeds just because the deletion freed the handle; after a mere removal the same call
    // fails, as shown above with "alice".
    app.call(create("alicia"));
}

TEST(FriendsAccount, AHostWithoutARelayHasNoFriends) {
    Host host;
    Client app(host, host.token());
    EXPECT_EQ(app.failure(create("alice")), "this host uses no relay, which friends need");
    // The refusal leaves no key file behind.
    EXPECT_FALSE(std::filesystem::exists(host.data() / "account.key"));
}

TEST(FriendsAccount, TheKeyIsNotExportedThroughAHostLink) {
    FakeRelay relay;
    auto a = host_on(relay);
    auto b = host_on(relay);
    ASSERT_TRUE(relay.wait_registered(a->host_id()));
    ASSERT_TRUE(relay.wait_registered(b->host_id()));
    Client on_a(*a, a->token()), on_b(*b, b->token());
    // The account is created on the host that will be asked, so the refusal below cannot come from
    // there being no account to export.
    on_b.call(create("bob"));
    // Both hosts get a link to the other, and the name given here, "Bee", is what the forwarded
    // request uses to pick its target.
    on_a.call(Request::make<K::HostLinkAdd>(req::HostLinkAdd{link_to(*b, "Bee", {b->url()})}));
    on_b.call(Request::make<K::HostLinkAdd>(req::HostLinkAdd{link_to(*a, "Ay", {a->url()})}));
    auto forwarded = Request::make<K::HostLinkForward>(req::HostLinkForward{"Bee", Request::make<K::AccountExport>()});
    // The "on Bee: " prefix shows that the linked host gave the refusal and the asking host passed
    // it on.
    EXPECT_EQ(on_a.failure(forwarded), "on Bee: the account key can only be exported on this host");
}

} // namespace
} // namespace mgd::relay_testing
