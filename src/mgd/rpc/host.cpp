#include "mgd/rpc/host.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mg_proto/domain/host.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/pairing.hpp"
#include "mgd/core/options.hpp"
#include "mgd/imports/imports.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/server/connections.hpp"

namespace mgd::rpc::host {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using mg_proto::json::Value;
using store::Table;

namespace {

// Lets a reply reach its client before its connection or the process goes away.
constexpr std::chrono::milliseconds shutdown_delay{300};

asio::awaitable<void> exit_soon(std::shared_ptr<app::App> app) {
    asio::steady_timer timer(co_await asio::this_coro::executor, shutdown_delay);
    co_await timer.async_wait(asio::use_awaitable);
    logging::get("mgd::rpc")->info("shutting down on client request");
    app->exit(0);
}

template <class Edit>
void edit_own_device(Call& call, Edit&& edit) {
    auto& store = call.app->store;
    auto device = store.require<dom::Device>(Table::Devices, call.connection->key);
    edit(device);
    store.put(Table::Devices, call.connection->key, device);
}

// Whether PATH has the Unity tool. A lookup stats every PATH folder and clients ask for the host
// information often, so an answer is reused for a moment while PATH stays the same.
bool unity_on_path() {
    struct Answer {
        std::string path;
        std::chrono::steady_clock::time_point at;
        bool found = false;
    };
    static std::mutex mutex;
    static std::optional<Answer> last;
    const auto now = std::chrono::steady_clock::now();
    std::string path = agents::registry::daemon_path();
    {
        std::lock_guard lock(mutex);
        if (last && last->path == path && now - last->at < agents::registry::AgentRegistry::listing_reuse)
            return last->found;
    }
    const bool found = agents::registry::executable_on("unity", path).has_value();
    std::lock_guard lock(mutex);
    last = Answer{std::move(path), now, found};
    return found;
}

} // namespace

dom::HostInfo info(app::App& app) {
    dom::HostInfo i;
    i.hostId = app.identity.host_id;
    i.hostName = app.identity.host_name;
    i.version = mgd::core::version;
    i.kind = dom::build_host_kind();
    i.agents = app.registry.definitions();
    // Without the option the tool counts when PATH (the login shell's, adopted at start) has it.
    i.unityCli = app.args.unity_cli.has_value() || unity_on_path();
    // The main login's windows; those of added Claude accounts are listed with the accounts.
    i.rateLimits = app.sessions.rate_limits();
    if (app.relay)
        i.relay = app.relay->advertised();
    i.importSources = imports::available();
    i.update = app.updates.state();
    return i;
}

asio::awaitable<Value> host_info(Call& call) { co_return ok(info(*call.app)); }

asio::awaitable<Value> daemon_shutdown(Call& call) {
    asio::co_spawn(co_await asio::this_coro::executor, exit_soon(call.app), asio::detached);
    co_return none();
}

asio::awaitable<Value> pairing_create(Call& call) {
    co_return ok(app::pairing::create_invite(*call.app, invite_minutes));
}

asio::awaitable<Value> devices_list(Call& call) {
    co_return ok(call.app->store.all<dom::Device>(Table::Devices));
}

asio::awaitable<Value> device_register_push(Call& call) {
    const auto& registration = call.params<RequestKind::DeviceRegisterPush>().registration;
    edit_own_device(call, [&](dom::Device& d) { d.push = registration; });
    co_return none();
}

asio::awaitable<Value> device_register_live_activity(Call& call) {
    const auto& registration = call.params<RequestKind::DeviceRegisterLiveActivity>().registration;
    edit_own_device(call, [&](dom::Device& d) { d.liveActivity = registration; });
    // The live-activity task plans again with the new tokens.
    call.app->live_activity.registration.ring();
    co_return none();
}

asio::awaitable<Value> live_activity_get(Call& call) { co_return ok(call.app->live_activity.current()); }

asio::awaitable<Value> device_revoke(Call& call) {
    const auto& key = call.params<RequestKind::DeviceRevoke>().publicKey;
    call.app->store.remove(Table::Devices, key);
    server::connections::close_device(key, call.connection->id, "device revoked");
    // The caller's own connection ends too, but only once this null reply has gone out.
    if (call.connection->key == key)
        call.connection->close_after_replies("device revoked");
    co_return none();
}

} // namespace mgd::rpc::host
