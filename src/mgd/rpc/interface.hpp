#pragma once
// Arms of the layout, sidebar view, preference, browser-control and host-setting kinds.

#include <vector>

#include "mg_proto/domain/layout.hpp"
#include "mgd/rpc/call.hpp"

namespace mgd::rpc::interface {

// The saved views by ascending sortOrder, equal ones in store order.
std::vector<mg_proto::domain::SidebarView> views(app::App& app);

boost::asio::awaitable<mg_proto::json::Value> layout_get(Call& call);
boost::asio::awaitable<mg_proto::json::Value> layout_set(Call& call);
boost::asio::awaitable<mg_proto::json::Value> layout_select(Call& call);
boost::asio::awaitable<mg_proto::json::Value> views_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> view_save(Call& call);
boost::asio::awaitable<mg_proto::json::Value> view_remove(Call& call);
boost::asio::awaitable<mg_proto::json::Value> preferences_get(Call& call);
boost::asio::awaitable<mg_proto::json::Value> preferences_set(Call& call);
boost::asio::awaitable<mg_proto::json::Value> browser_control_get(Call& call);
boost::asio::awaitable<mg_proto::json::Value> browser_control_set(Call& call);
boost::asio::awaitable<mg_proto::json::Value> host_settings_get(Call& call);
boost::asio::awaitable<mg_proto::json::Value> host_settings_set(Call& call);

} // namespace mgd::rpc::interface
