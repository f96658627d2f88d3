#include "mgd/rpc/claude_accounts.hpp"

#include <boost/asio/this_coro.hpp>

#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/accounts.hpp"
#include "mgd/claude_accounts/chats.hpp"
#include "mgd/claude_accounts/logins.hpp"

namespace mgd::rpc::claude_accounts {

namespace asio = boost::asio;
namespace accounts = mgd::claude_accounts;
using mg_proto::json::Value;
using K = RequestKind;

asio::awaitable<Value> claude_accounts_list(Call& call) {
    accounts::refresh_soon(*call.app, co_await asio::this_coro::executor);
    co_return ok(accounts::list(*call.app));
}

asio::awaitable<Value> claude_account_add(Call& call) {
    const auto& p = call.params<K::ClaudeAccountAdd>();
    co_return ok(accounts::add(*call.app, co_await asio::this_coro::executor, p.name));
}

asio::awaitable<Value> claude_account_login(Call& call) {
    const auto& p = call.params<K::ClaudeAccountLogin>();
    co_return ok(accounts::log_in(*call.app, co_await asio::this_coro::executor, p.accountId));
}

asio::awaitable<Value> claude_account_move(Call& call) {
    const auto& p = call.params<K::ClaudeAccountMove>();
    co_return ok(accounts::move_to(*call.app, p.accountId, p.position));
}

asio::awaitable<Value> claude_account_remove(Call& call) {
    std::string id = call.params<K::ClaudeAccountRemove>().accountId;
    co_await accounts::remove(*call.app, std::move(id));
    co_return none();
}

} // namespace mgd::rpc::claude_accounts
