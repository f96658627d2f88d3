/*
 * Keeps what clients share about their interface: layouts, sidebar views and preferences are read
 * from the store, and a change is stored first and then emitted as an event. Browser control and
 * host settings are left to their own modules, whose returned state becomes the reply. No arm
 * awaits anything, so a read and the write based on it run without a suspension between them.
 */
#include "mgd/rpc/interface.hpp"

#include "mg_proto/messages/event.hpp"
#include "mgd/agents/archiving.hpp"
#include "mgd/agents/browser.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/host_settings.hpp"

namespace mgd::rpc::interface {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using mg_proto::json::Value;
using store::Table;

namespace {

// Stored before it is announced, so a client that asks again on hearing the event finds the new
// layout. The scopeId is the key, so each scope has one layout.
void store_layout(app::App& app, const dom::Layout& layout) {
    app.store.put(Table::Layouts, layout.scopeId, layout);
    app.emit(core::events::make("layoutChanged", layout));
}

// Sends the whole sorted list, not the difference. It reads the store, so call it after the change
// has been written.
void announce_views(app::App& app) {
    app.emit(core::events::make("viewsChanged", mg_proto::messages::events::ViewsChanged{views(app)}));
}

} // namespace

std::vector<dom::SidebarView> views(app::App& app) {
    auto all = app.store.all<dom::SidebarView>(Table::Views);
    dom::sort_views(all);
    return all;
}

asio::awaitable<Value> layout_get(Call& call) {
    auto stored = call.app->store.get<dom::Layout>(Table::Layouts, call.params<RequestKind::LayoutGet>().scopeId);
    // A scope with no stored layout is answered with null, not with an error.
    co_return stored ? ok(*stored) : none();
}

asio::awaitable<Value> layout_set(Call& call) {
    const auto& incoming = call.params<RequestKind::LayoutSet>().layout;
    std::optional<dom::Layout> stored;
    // Only a layout without a selection needs the stored one.
    if (!incoming.selectedTab)
        stored = call.app->store.get<dom::Layout>(Table::Layouts, incoming.scopeId);
    // stored is empty both when the scope has no layout yet and when the incoming one brings its
    // own selection, as the lookup is then skipped.
    store_layout(*call.app, dom::layout_to_store(stored, incoming));
    co_return none();
}

asio::awaitable<Value> layout_select(Call& call) {
    const auto& p = call.params<RequestKind::LayoutSelect>();
    auto stored = call.app->store.get<dom::Layout>(Table::Layouts, p.scopeId);
    // The scopeId is passed separately because stored may be empty and then has none to offer.
    store_layout(*call.app, dom::layout_with_selection(stored, p.scopeId, p.tab));
    co_return none();
}

asio::awaitable<Value> views_list(Call& call) { co_return ok(views(*call.app)); }

asio::awaitable<Value> view_save(Call& call) {
    const auto& view = call.params<RequestKind::ViewSave>().view;
    // Keyed by the view's own id, so saving an id again replaces that view.
    call.app->store.put(Table::Views, view.id, view);
    announce_views(*call.app);
    co_return none();
}

asio::awaitable<Value> view_remove(Call& call) {
    call.app->store.remove(Table::Views, call.params<RequestKind::ViewRemove>().viewId);
    announce_views(*call.app);
    co_return none();
}

asio::awaitable<Value> preferences_get(Call& call) { co_return ok(agents::archive::preferences(*call.app)); }

asio::awaitable<Value> preferences_set(Call& call) {
    const auto& incoming = call.params<RequestKind::PreferencesSet>().preferences;
    auto in_force = agents::archive::preferences(*call.app);
    // Preferences that do not replace those in force are no error: nothing is stored or announced,
    // and the reply carries the ones in force. The caller learns the outcome from the returned
    // value, which is its own only if it was accepted.
    if (!dom::replaces_preferences(in_force, incoming))
        co_return ok(in_force);
    call.app->store.put(Table::Preferences, dom::user_preferences_document, incoming);
    call.app->emit(core::events::make("preferencesChanged", incoming));
    co_return ok(incoming);
}

asio::awaitable<Value> browser_control_get(Call& call) { co_return ok(agents::browser::state(*call.app)); }

asio::awaitable<Value> browser_control_set(Call& call) {
    co_return ok(agents::browser::set(*call.app, call.params<RequestKind::BrowserControlSet>().enabled));
}

asio::awaitable<Value> host_settings_get(Call& call) { co_return ok(app::host_settings::get(*call.app)); }

asio::awaitable<Value> host_settings_set(Call& call) {
    co_return ok(app::host_settings::set(*call.app, call.params<RequestKind::HostSettingsSet>().settings));
}

} // namespace mgd::rpc::interface
