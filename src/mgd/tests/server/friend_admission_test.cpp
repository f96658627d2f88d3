// A friendship that ends cuts the friend's host off at whatever stage its connection is: before
// its hello (refused), after the hello went out but before the connection is tracked, and once
// it is tracked. The middle moment is forced through the admission hook, so it is met every run.
#include "harness.hpp"

#include <atomic>

#include "mg_crypto/base64.hpp"
#include "mg_proto/friends/account.hpp"
#include "mgd/friends/account.hpp"
#include "mgd/rpc/dispatch.hpp"

namespace mgd::testing {
namespace {

namespace fr = mg_proto::friends;
using mg_crypto::KeyPair;

enum class Ends { BeforeHello, BetweenHelloAndTracking, AfterTracking };

fr::RelayFriends friends_with(const std::optional<KeyPair>& bob) {
    fr::RelayFriends relay;
    relay.account.handle = "alice";
    if (bob)
        relay.friends.push_back(fr::Friend{"bob", mg_crypto::base64_encode(bob->public_key()), {}, 1});
    return relay;
}

TEST(FriendAdmission, AnEndedFriendshipCutsTheFriendOffAtEveryStage) {
    struct Case {
        const char* what;
        Ends when;
    } cases[] = {
        {"ended before the hello", Ends::BeforeHello},
        {"ended after the hello went out, before the connection was tracked", Ends::BetweenHelloAndTracking},
        {"ended once the connection was tracked", Ends::AfterTracking},
    };
    for (const auto& c : cases) {
        auto bob = KeyPair::generate();
        auto end = [](app::App& app) { friends::on_relay_friends(app, friends_with(std::nullopt)); };
        auto hooks = rpc::hooks();
        std::atomic<bool> end_on_admission = c.when == Ends::BetweenHelloAndTracking;
        hooks.connection_admitted = [inner = hooks.connection_admitted, &end_on_admission,
                                     end](app::App& app, const server::ConnectionPtr& conn) {
            // The hello has been sent; the connection is not in the registry yet.
            if (end_on_admission.exchange(false)) end(app);
            inner(app, conn);
        };
        Daemon d{core::RunArgs{}, hooks};
        d.app().store.put(store::Table::Friends, "relay", friends_with(bob));

        if (c.when == Ends::BeforeHello) {
            end(d.app());
            EXPECT_THROW(d.connect(bob, std::nullopt, "bob's host"), mg_client::Rejected) << c.what;
            continue;
        }
        auto host = d.connect(bob, std::nullopt, "bob's host");
        if (c.when == Ends::AfterTracking) {
            // Tracked once a request is answered, refused or not: admission comes before the first read.
            try {
                run(d.executor(), host->request_value(mg_proto::messages::Request::make<
                                                      mg_proto::messages::RequestKind::PeerProjects>()));
            } catch (const mg_client::HostError&) {
            }
            end(d.app());
        }
        auto closed = boost::asio::co_spawn(d.executor(), host->closed(), boost::asio::use_future);
        EXPECT_EQ(closed.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << c.what << ": the former friend's connection was still open after 10 s";
    }
}

} // namespace
} // namespace mgd::testing
