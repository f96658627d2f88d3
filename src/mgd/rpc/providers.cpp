#include "mgd/rpc/providers.hpp"

#include "mg_proto/domain/provider.hpp"
#include "mgd/app/app.hpp"

namespace mgd::rpc::providers {

namespace dom = mg_proto::domain;
using mg_proto::json::Value;
using K = RequestKind;

Value reply(app::App& app) {
    app.emit(events::make("agentsChanged", app.registry.definitions()));
    return ok(app.registry.list());
}

boost::asio::awaitable<Value> providers_list(Call& call) { co_return reply(*call.app); }

boost::asio::awaitable<Value> provider_set(Call& call) {
    dom::ProviderConfig config = call.params<K::ProviderSet>().config;
    co_await call.app->registry.set(std::move(config));
    co_return reply(*call.app);
}

boost::asio::awaitable<Value> provider_reset(Call& call) {
    std::string id = call.params<K::ProviderReset>().id;
    co_await call.app->registry.reset(std::move(id));
    co_return reply(*call.app);
}

} // namespace mgd::rpc::providers
