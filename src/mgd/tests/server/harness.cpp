/*
 * Starts a daemon inside the test process, takes it down in a fixed order and supplies the hooks
 * that tests answer with. The server, its connections and the coroutines started through run()
 * share the Daemon's pool of four threads, so the destructor lets the connections finish before it
 * stops that pool.
 */
#include "harness.hpp"

#include <cstdlib>
#include <unistd.h>

#include "mgd/app/pairing.hpp"
#include "mgd/core/events.hpp"
#include "mgd/server/request_pool.hpp"

namespace mgd::testing {

Daemon::Daemon(core::RunArgs args, server::Hooks hooks) {
    // Replaces any listen address in args. Port 0 lets the system pick a free port, so tests
    // running side by side do not collide; the number is known only after bind.
    args.listen = boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0);
    app_ = app::App::open_at(core::paths::Paths::at(dir_.path()), std::move(args));
    server_ = server::Server::bind(pool_.get_executor(), app_->args.listen);
    port_ = server_->local_endpoint().port();
    serving_ = boost::asio::co_spawn(pool_.get_executor(), server_->run(app_, std::move(hooks)), boost::asio::use_future);
}

Daemon::~Daemon() {
    server_->stop();
    // wait() rather than get(), since an exception from run() rethrown inside a destructor would
    // end the process.
    serving_.wait();
    // Let every connection finish its clean-up before the runtime goes.
    while (server_->active() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Every request task has ended with its connection; the App's request threads go too.
    server::request_pool(*app_).stop();
    // stop() abandons work still queued on the pool, so it may come only after active() has
    // reached 0.
    pool_.stop();
    pool_.join();
}

std::string Daemon::local_token() { return app::pairing::local_token(app_->paths.root); }

std::shared_ptr<mg_client::Connection> Daemon::connect(const mg_crypto::KeyPair& key, std::optional<std::string> token,
                                                       std::string name) {
    return run(executor(), mg_client::Connection::connect(url(), key, std::move(name), std::move(token)));
}

server::Hooks test_hooks() {
    server::Hooks hooks;
    hooks.dispatch = [](server::AppPtr app, server::ConnectionPtr conn,
                        mg_proto::messages::Request request) -> boost::asio::awaitable<mg_proto::json::Value> {
        using mg_proto::messages::RequestKind;
        using mg_proto::json::Value;
        switch (request.kind()) {
        case RequestKind::HostInfo:
            co_return Value::object({{"hostId", app->identity.host_id}, {"connection", conn->id}});
        case RequestKind::DevicesList:
            for (int i = 0; i < 3; ++i)
                app->emit(core::events::Event{"terminalRemoved", Value::object({{"terminalId", Value(i)}})});
            co_return Value("done");
        case RequestKind::PairingCreate:
            co_return mg_proto::json::to_value(app::pairing::create_invite(*app, 15));
        default:
            try {
                // Thrown and caught first because throw_with_nested attaches the exception being
                // handled; that makes the chain "outer: inner".
                throw std::runtime_error("inner");
            } catch (...) {
                std::throw_with_nested(std::runtime_error("outer"));
            }
        }
    };
    return hooks;
}

} // namespace mgd::testing
