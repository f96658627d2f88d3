#include "mgd/rpc/providers.hpp"

#include "mg_proto/domain/provider.hpp"
#include "mgd/agents/registry/changes.hpp"
#include "mgd/app/app.hpp"
#include "mgd/text/client_text.hpp"
#include "mgd/text/text.hpp"

namespace mgd::rpc::providers {

namespace dom = mg_proto::domain;
using mg_proto::json::Value;
using K = RequestKind;

Value reply(app::App& app) {
    app.emit(core::events::make("agentsChanged", app.registry.definitions()));
    return ok(app.registry.list());
}

boost::asio::awaitable<Value> providers_list(Call& call) { co_return reply(*call.app); }

boost::asio::awaitable<Value> provider_set(Call& call) {
    dom::ProviderConfig config = call.params<K::ProviderSet>().config;
    // The command, its arguments and its environment reach the agent's process.
    if (config.command)
        text::require_no_nul(*config.command, "the agent command");
    for (const auto& arg : config.args.value_or(std::vector<std::string>{}))
        text::require_no_nul(arg, "an agent argument");
    for (const auto& [name, value] : config.env) {
        text::require_no_nul(name, "an agent variable");
        text::require_no_nul(value, "an agent variable");
    }
    co_await call.app->registry.set(std::move(config));
    co_return reply(*call.app);
}

boost::asio::awaitable<Value> provider_reset(Call& call) {
    std::string id = call.params<K::ProviderReset>().id;
    co_await call.app->registry.reset(std::move(id));
    co_return reply(*call.app);
}

boost::asio::awaitable<Value> providers_refresh(Call& call) {
    co_await agents::registry::refresh(call.app->registry);
    co_return reply(*call.app);
}

boost::asio::awaitable<Value> provider_install(Call& call) {
    auto params = call.params<K::ProviderInstall>();
    co_await agents::registry::install(call.app->registry, std::move(params.id), params.allowUnverified.value_or(false));
    co_return reply(*call.app);
}

} // namespace mgd::rpc::providers
