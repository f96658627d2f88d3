/*
 * Runs the friends account requests on mgd::friends, which the alias below selects over the
 * neighbouring mgd::rpc::friends. Changes to the account are awaited before the reply is made, so
 * an exception from them reaches the client in its place. Export is the one arm that checks where
 * its caller comes from.
 */
#include "mgd/rpc/friends_account.hpp"

#include "mg_proto/domain/host.hpp"
#include "mgd/app/app.hpp"
#include "mgd/friends/account.hpp"
#include "mgd/friends/links.hpp"
#include "mgd/rpc/errors.hpp"

namespace mgd::rpc::friends_account {

namespace asio = boost::asio;
namespace friends = mgd::friends;
using mg_proto::json::Value;

asio::awaitable<Value> account_create(Call& call) {
    const auto& p = call.params<RequestKind::AccountCreate>();
    auto account = co_await friends::create_account(call.app, p.handle, p.email);
    co_return ok(account);
}

asio::awaitable<Value> account_import(Call& call) {
    auto account = co_await friends::import_account(call.app, call.params<RequestKind::AccountImport>().secret);
    // Reached only when the import did not throw. The links are given this coroutine's executor to
    // run on.
    friends::links::resume(call.app, co_await asio::this_coro::executor);
    co_return ok(account);
}

asio::awaitable<Value> account_export(Call& call) {
    // A linked host may dial in over loopback too; it is known by the link in its device.
    auto device = call.app->store.get<mg_proto::domain::Device>(store::Table::Devices, call.connection->key);
    // Either condition refuses: a connection that is not local, or a local one whose device entry
    // holds a host link. The throw comes before export_account runs.
    if (!call.connection->local || (device && device->hostLink))
        throw RequestError(std::string(friends::export_here_only));
    co_return ok(friends::export_account(*call.app));
}

asio::awaitable<Value> account_remove(Call& call) {
    co_await friends::remove_account(call.app);
    co_return none();
}

asio::awaitable<Value> account_delete(Call& call) {
    co_await friends::delete_account(call.app);
    co_return none();
}

asio::awaitable<Value> friends_get(Call& call) { co_return ok(friends::state(*call.app)); }

} // namespace mgd::rpc::friends_account
