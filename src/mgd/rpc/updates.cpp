/*
 * Answers the host's update requests with the state that the updater returns, awaiting a check but
 * not an install.
 */
#include "mgd/rpc/updates.hpp"

#include <boost/asio/this_coro.hpp>

#include "mgd/app/app.hpp"
#include "mgd/updates/updates.hpp"

namespace mgd::rpc::updates {

namespace asio = boost::asio;
using mg_proto::json::Value;

asio::awaitable<Value> host_update_check(Call& call) {
    auto state = co_await ::mgd::updates::check(call.app);
    co_return ok(state);
}

asio::awaitable<Value> host_update_install(Call& call) {
    bool now = call.params<RequestKind::HostUpdateInstall>().now;
    // The install is given this coroutine's executor to run on.
    auto executor = co_await asio::this_coro::executor;
    co_return ok(::mgd::updates::install(call.app, now, executor));
}

} // namespace mgd::rpc::updates
