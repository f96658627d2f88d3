#include "harness.hpp"
#include "raw.hpp"

#include <boost/asio/write.hpp>

namespace mgd::testing {
namespace {

using mg_proto::messages::Request;
using mg_proto::messages::RequestKind;

// 200 hostile connections at once (silent sockets, half requests, upgraded sockets that never
// say hello, oversized hellos, binary hellos) while a paired client keeps being answered.
TEST(Abuse, HostileHandshakesDoNotStarveAPairedClient) {
    Daemon d(core::RunArgs{}, test_hooks());
    auto client = d.connect(mg_crypto::KeyPair::generate(), d.local_token());

    boost::asio::io_context io;
    std::vector<boost::asio::ip::tcp::socket> tcp;
    std::vector<std::unique_ptr<RawSocket>> ws;
    const boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address("127.0.0.1"), d.port());
    for (int i = 0; i < 200; ++i) {
        switch (i % 5) {
        case 0: // connects and says nothing
            tcp.emplace_back(io).connect(at);
            break;
        case 1: { // half an HTTP request
            auto& s = tcp.emplace_back(io);
            s.connect(at);
            boost::asio::write(s, boost::asio::buffer(std::string("GET / HTTP/1.1\r\nHost: x\r\nConnection: Up")));
            break;
        }
        case 2: // upgraded, never says hello
            ws.push_back(std::make_unique<RawSocket>(d.port()));
            break;
        case 3: // a hello over the 64 KiB limit
            ws.push_back(std::make_unique<RawSocket>(d.port()));
            ws.back()->send_text(std::string(70 * 1024, 'x'));
            break;
        case 4: // binary in place of the hello
            ws.push_back(std::make_unique<RawSocket>(d.port()));
            ws.back()->send_binary(std::vector<std::uint8_t>(1000, 1));
            break;
        }
        if (i % 10 == 0) {
            auto info = run(d.executor(), client->request_value(Request::make<RequestKind::HostInfo>()));
            EXPECT_EQ(info.find("hostId")->as_string(), d.app().identity.host_id);
        }
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_NO_THROW(run(d.executor(), client->request_value(Request::make<RequestKind::HostInfo>())));

    // The oversized and binary hellos were dropped without a word.
    for (std::size_t i = 0; i < ws.size(); ++i)
        if (i % 3 != 0) {
            EXPECT_EQ(ws[i]->read(), std::nullopt) << i;
        }
    EXPECT_FALSE(client->is_closed());
}

TEST(Abuse, ASilentSocketIsDroppedAtTheHelloLimit) {
    // A short limit stands in for the 30 s one: the drop itself is what is tested.
    TempDir dir;
    boost::asio::thread_pool pool(2);
    core::RunArgs args;
    auto app = app::App::open_at(core::paths::Paths::at(dir.path()), args);
    auto server = server::Server::bind(pool.get_executor(), {boost::asio::ip::make_address("127.0.0.1"), 0});
    auto serving = boost::asio::co_spawn(pool.get_executor(),
                                         server->run(app, {}, server::HelloLimits{std::chrono::milliseconds(50), 1024}),
                                         boost::asio::use_future);
    {
        RawSocket silent(server->local_endpoint().port());
        EXPECT_EQ(silent.read(), std::nullopt);
    }
    server->stop();
    serving.wait();
    while (server->active() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pool.stop();
    pool.join();
}

} // namespace
} // namespace mgd::testing
