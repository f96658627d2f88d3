// The chats each connection views, as the sleep planner will read them: keyed by the connection,
// replaced by its next sessionsViewing, and gone when the connection ends.
#include "harness.hpp"

#include <condition_variable>
#include <map>
#include <mutex>

#include "mg_proto/domain/host.hpp"
#include "mgd/rpc/dispatch.hpp"

namespace mgd::testing {
namespace {

using mg_crypto::KeyPair;
using mg_proto::messages::Request;
using RequestKind = mg_proto::messages::RequestKind;
namespace req = mg_proto::messages::requests;
using Table = std::map<std::uint64_t, std::vector<std::string>>;

class Viewing : public ::testing::Test {
protected:
    Viewing() {
        d.app().sleeper.on_wake([this] {
            std::lock_guard lock(mutex);
            ++signals;
            changed.notify_all();
        });
    }
    ~Viewing() override { d.app().sleeper.on_wake(nullptr); }

    void view(mg_client::Connection& c, std::vector<std::string> ids) {
        auto reply = run(d.executor(), c.request_value(Request::make<RequestKind::SessionsViewing>(
                                           req::SessionsViewing{std::move(ids)})));
        EXPECT_TRUE(reply.is_null());
    }
    Table table() { return d.app().sleeper.table(); }
    // The connection id that `then` adds to the table.
    template <class F>
    std::uint64_t added_by(F then) {
        auto before = table();
        then();
        for (const auto& [id, chats] : table())
            if (!before.count(id))
                return id;
        ADD_FAILURE() << "no entry was added";
        return 0;
    }
    // Until `done` holds after some wake signal; a bound turns a hang into a failure.
    template <class Done>
    bool wait_until(Done done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), done);
    }

    Daemon d{core::RunArgs{}, rpc::hooks()};
    std::mutex mutex;
    std::condition_variable changed;
    int signals = 0;
};

TEST_F(Viewing, EachConnectionKeepsItsOwnEntryUntilItClearsItOrLeaves) {
    auto first = d.connect(KeyPair::generate(), d.local_token());
    auto second = d.connect(KeyPair::generate(), d.local_token());
    auto a = added_by([&] { view(*first, {"c1"}); });
    auto b = added_by([&] { view(*second, {"c2", "c3"}); });
    EXPECT_EQ(table(), (Table{{a, {"c1"}}, {b, {"c2", "c3"}}}));
    EXPECT_EQ(d.app().sleeper.viewing(), (std::set<std::string>{"c1", "c2", "c3"}));

    // A new list replaces the old one; an empty one removes the entry and touches no other.
    view(*first, {"c4"});
    EXPECT_EQ(table(), (Table{{a, {"c4"}}, {b, {"c2", "c3"}}}));
    view(*second, {});
    EXPECT_EQ(table(), (Table{{a, {"c4"}}}));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(signals, 4) << "every change wakes the planner";
    }

    view(*second, {"c5"});
    first.reset(); // the client goes away without a word
    EXPECT_TRUE(wait_until([&] { return !table().count(a); }));
    EXPECT_EQ(table(), (Table{{b, {"c5"}}}));
}

// A sessionsViewing still running when its connection ended must not leave an entry behind,
// since nothing would remove it afterwards.
TEST_F(Viewing, ARequestThatFinishesAfterItsConnectionEndedLeavesNoEntry) {
    std::string key = "late-client-key";
    mg_proto::domain::Device device;
    device.publicKey = key;
    device.name = "late";
    d.app().store.put(store::Table::Devices, key, device);
    auto connection = std::make_shared<server::ClientConnection>(key, std::nullopt, server::OutboundSender{},
                                                                 server::ResponseSender{}, 987654, d.executor());
    auto app = d.app().shared_from_this();
    auto request = Request::make<RequestKind::SessionsViewing>(req::SessionsViewing{{"c1"}});

    run(d.executor(), rpc::handle(app, connection, request));
    EXPECT_EQ(table(), (Table{{987654, {"c1"}}}));
    // What the handler does when the connection ends, then the late request.
    connection->mark_ended();
    d.app().sleeper.set_viewing(connection->id, {});
    run(d.executor(), rpc::handle(app, connection, request));
    EXPECT_TRUE(table().empty());
}

} // namespace
} // namespace mgd::testing
