// Requests of kinds answered at once run on the connection's strand and may have their replies
// written there: the order a client relies on holds the same whichever way a request goes.
#include "harness.hpp"
#include "raw.hpp"

#include <boost/asio/use_awaitable.hpp>

#include <map>
#include <set>

#include "mg_client/channels.hpp"
#include "mg_proto/frames.hpp"

namespace mgd::testing {
namespace {

namespace asio = boost::asio;
namespace req = mg_proto::messages::requests;
using mg_crypto::KeyPair;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// The test dispatcher, with hostInfo and devicesList (which emits three events before it
// answers) answered at once.
server::Hooks at_once_hooks() {
    auto hooks = test_hooks();
    hooks.answers_at_once = [](const server::ClientConnection&, K kind) {
        return kind == K::HostInfo || kind == K::DevicesList;
    };
    return hooks;
}

struct Mode {
    const char* name;
    bool at_once;
};
const Mode modes[] = {{"in a task", false}, {"at once", true}};

TEST(AtOnce, AReplyLeavesAfterTheEventsItsRequestCaused) {
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        Daemon d(core::RunArgs{}, mode.at_once ? at_once_hooks() : test_hooks());
        auto c = d.connect(KeyPair::generate(), d.local_token());
        auto events = c->events(d.executor());
        for (int round = 0; round < 50; ++round) {
            ASSERT_EQ(run(d.executor(), c->request_value(Request::make<K::DevicesList>())).as_string(), "done");
            // The client's reader published the events before it completed the reply.
            for (int i = 0; i < 3; ++i) {
                auto r = events.try_receive();
                ASSERT_TRUE(r.is_item()) << "round " << round << " event " << i;
                auto* removed = r.item->get<mg_proto::messages::events::TerminalRemoved>();
                ASSERT_TRUE(removed) << r.item->name();
                EXPECT_EQ(removed->terminalId, static_cast<std::uint32_t>(i));
            }
        }
    }
}

// Many requests sent without waiting, kinds answered at once between kinds that take a task,
// while another connection's requests broadcast events to this one as well: every request is
// answered once, every frame opens in order (the sealing counts frames), and each reply comes
// after the three events its own request emitted.
TEST(AtOnce, PipelinedRequestsAreAllAnsweredInSealedOrder) {
    Daemon d(core::RunArgs{}, at_once_hooks());
    auto other = d.connect(KeyPair::generate(), d.local_token());
    std::thread noise([&] {
        for (int i = 0; i < 200; ++i) run(d.executor(), other->request_value(Request::make<K::DevicesList>()));
    });

    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.local_token());
    constexpr std::uint64_t n = 600;
    for (std::uint64_t id = 1; id <= n; ++id) {
        // hostInfo and devicesList at once, projectsList (an error reply) in a task.
        auto kind = id % 3;
        s.send_sealed(request_plain(id, kind == 0   ? Request::make<K::HostInfo>()
                                        : kind == 1 ? Request::make<K::DevicesList>()
                                                    : Request::make<K::ProjectsList>()));
    }
    std::set<std::uint64_t> answered;
    std::uint64_t events_seen = 0, own_done = 0;
    while (answered.size() < n) {
        auto plain = s.read_opened(); // throws when a frame does not open in turn
        ASSERT_EQ(plain.at(0), static_cast<std::uint8_t>(mg_proto::FrameKind::Message));
        auto m = mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
        auto type = m.find("type")->as_string();
        if (type == "event") {
            ++events_seen;
            continue;
        }
        auto id = m.find("id")->as_uint();
        EXPECT_TRUE(answered.insert(id).second) << "answered twice: " << id;
        if (id % 3 == 1) {
            EXPECT_EQ(type, "response");
            EXPECT_EQ(m.find("result")->as_string(), "done");
            EXPECT_GE(events_seen, 3 * ++own_done) << "a reply overtook its events, id " << id;
        } else if (id % 3 == 2) {
            EXPECT_EQ(type, "error");
        }
    }
    noise.join();
}

// A cheap request answered at once is not held behind a slow one of the same connection that
// runs in a task, and the slow one is still answered once it is let go.
TEST(AtOnce, ACheapRequestIsNotHeldBehindASlowOne) {
    asio::thread_pool side{1};
    auto release = std::make_shared<mg_client::channels::Doorbell>(side.get_executor());
    auto started = std::make_shared<mg_client::channels::Doorbell>(side.get_executor());
    auto hooks = at_once_hooks();
    auto inner = hooks.dispatch;
    hooks.dispatch = [inner, release, started](server::AppPtr app, server::ConnectionPtr conn,
                                                Request request) -> asio::awaitable<Value> {
        if (request.kind() != K::FoldersList) {
            auto answering = inner(std::move(app), std::move(conn), std::move(request));
            co_return co_await std::move(answering);
        }
        started->ring();
        co_await release->wait();
        co_return Value("slow one answered");
    };
    Daemon d(core::RunArgs{}, hooks);
    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.local_token());
    s.send_sealed(request_plain(1, Request::make<K::FoldersList>()));
    ASSERT_TRUE(run(side.get_executor(), started->wait()));
    s.send_sealed(request_plain(2, Request::make<K::HostInfo>()));

    auto reply = [&] {
        auto plain = s.read_opened();
        return mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
    };
    auto first = reply();
    EXPECT_EQ(first.find("id")->as_uint(), 2u) << mg_proto::json::to_text(first);
    release->ring();
    auto second = reply();
    EXPECT_EQ(second.find("id")->as_uint(), 1u);
    EXPECT_EQ(second.find("result")->as_string(), "slow one answered");
}

// A request answered at once that asks for the connection to end after its replies: its own
// reply and those still owed arrive, then the connection ends.
TEST(AtOnce, AClosingRequestAnsweredAtOnceStillGetsItsReply) {
    auto hooks = at_once_hooks();
    hooks.dispatch = [](server::AppPtr, server::ConnectionPtr conn, Request request) -> asio::awaitable<Value> {
        if (request.kind() == K::HostInfo) conn->close_after_replies("bye");
        co_return Value(std::string(request.method()));
    };
    Daemon d(core::RunArgs{}, hooks);
    RawSocket s(d.port());
    s.admit(KeyPair::generate(), d.local_token());
    s.send_sealed(request_plain(1, Request::make<K::ProjectsList>()));
    s.send_sealed(request_plain(2, Request::make<K::HostInfo>()));
    s.send_sealed(request_plain(3, Request::make<K::DevicesList>())); // after the close: not served

    std::map<std::uint64_t, std::string> replies;
    try {
        for (;;) {
            auto plain = s.read_opened();
            auto m = mg_proto::json::parse(std::string(plain.begin() + 1, plain.end()));
            if (m.find("type")->as_string() == "response") replies[m.find("id")->as_uint()] = m.find("result")->as_string();
        }
    } catch (const std::exception&) {
        // the host ended the connection
    }
    EXPECT_EQ(replies, (std::map<std::uint64_t, std::string>{{1, "projectsList"}, {2, "hostInfo"}}));
}

} // namespace
} // namespace mgd::testing
