#pragma once
// Arms of the panel kinds, and the seams by which chats take and give back panel events.

#include "mgd/rpc/call.hpp"

namespace mgd::app {
class App;
}

namespace mgd::rpc::panels {

boost::asio::awaitable<mg_proto::json::Value> panels_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_create(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_update(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_patch(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_adopt(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_events_take(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_events_send(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_event_discard(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_pin(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_glance(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_set_scope(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_remove(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_act(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_web_reload(Call& call);
boost::asio::awaitable<mg_proto::json::Value> panel_web_read(Call& call);

// A prompt takes the chat's pending panel events; an unsent one gives them back; a deleted chat
// lets its panels go. Earlier hooks keep running.
void install_chat_hooks(app::App& app);

} // namespace mgd::rpc::panels
