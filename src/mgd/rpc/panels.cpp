#include "mgd/rpc/panels.hpp"

#include "mgd/app/app.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/panels/events.hpp"
#include "mgd/panels/store.hpp"
#include "mgd/web_panels/pages.hpp"

namespace mgd::rpc::panels {

namespace asio = boost::asio;
namespace store_ = mgd::panels;
using mg_proto::json::Value;
using K = RequestKind;

asio::awaitable<Value> panels_list(Call& call) { co_return ok(store_::all(*call.app)); }

asio::awaitable<Value> panel_create(Call& call) {
    co_return ok(store_::create(*call.app, call.params<K::PanelCreate>().panel));
}

asio::awaitable<Value> panel_update(Call& call) {
    const auto& p = call.params<K::PanelUpdate>();
    co_return ok(store_::update(*call.app, p.panelId, p.expectedVersion, p.update));
}

asio::awaitable<Value> panel_patch(Call& call) {
    const auto& p = call.params<K::PanelPatch>();
    co_return ok(store_::patch(*call.app, p.panelId, p.expectedVersion, p.ops));
}

asio::awaitable<Value> panel_adopt(Call& call) {
    const auto& p = call.params<K::PanelAdopt>();
    co_return ok(store_::adopt(*call.app, p.panelId, p.sessionId));
}

asio::awaitable<Value> panel_events_take(Call& call) {
    co_return ok(store_::take_events(*call.app, call.params<K::PanelEventsTake>().panelId));
}

asio::awaitable<Value> panel_events_send(Call& call) {
    co_return ok(store_::send_events(*call.app, call.params<K::PanelEventsSend>().panelId));
}

asio::awaitable<Value> panel_event_discard(Call& call) {
    const auto& p = call.params<K::PanelEventDiscard>();
    co_return ok(store_::discard_event(*call.app, p.panelId, p.nodeId));
}

asio::awaitable<Value> panel_pin(Call& call) {
    const auto& p = call.params<K::PanelPin>();
    co_return ok(store_::pin(*call.app, p.panelId, p.pinned));
}

asio::awaitable<Value> panel_glance(Call& call) {
    const auto& p = call.params<K::PanelGlance>();
    co_return ok(store_::glance(*call.app, p.panelId, p.glance));
}

asio::awaitable<Value> panel_set_scope(Call& call) {
    const auto& p = call.params<K::PanelSetScope>();
    co_return ok(store_::set_scope(*call.app, p.panelId, p.scope));
}

asio::awaitable<Value> panel_remove(Call& call) {
    store_::remove(*call.app, call.params<K::PanelRemove>().panelId);
    co_return none();
}

asio::awaitable<Value> panel_act(Call& call) {
    const auto& p = call.params<K::PanelAct>();
    co_return ok(store_::act(*call.app, p.panelId, p.nodeId, p.value));
}

asio::awaitable<Value> panel_web_reload(Call& call) {
    const auto& p = call.params<K::PanelWebReload>();
    co_return ok(web_panels::reload(*call.app, p.panelId, p.nodeId));
}

asio::awaitable<Value> panel_web_read(Call& call) {
    const auto& p = call.params<K::PanelWebRead>();
    auto read = [app = call.app, p] { return web_panels::read(*app, p.panelId, p.nodeId, p.path, p.offset, p.length); };
    co_return ok(co_await os::offload::run(std::move(read)));
}

void install_chat_hooks(app::App& app) {
    auto& hooks = app.sessions.chat_hooks;
    hooks.take_panel_events = [](app::App& a, std::string_view chat) { return store_::take_owned_events(a, chat); };
    hooks.requeue_panel_events = [](app::App& a, const std::vector<mg_proto::domain::PromptContent>& events) {
        store_::requeue(a, events);
    };
    auto earlier = hooks.forget;
    hooks.forget = [earlier](app::App& a, std::string_view chat, bool free_chat) {
        store_::release_owner(a, chat);
        store_::remove_scoped(a, mg_proto::panel::ChatScope{std::string(chat)});
        if (earlier)
            earlier(a, chat, free_chat);
    };
}

} // namespace mgd::rpc::panels
