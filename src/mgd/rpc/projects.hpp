#pragma once
// Arms of the project kinds: list (after the upgrade of plain folders that became repositories),
// add, remove, the small edits, the branch list and the import from other tools.

#include <string>

#include "mgd/rpc/call.hpp"

namespace mgd::app {
class App;
}

namespace mgd::rpc {

// Forgets the project: its workspaces (chats, terminals, records; the folders on disk stay), its
// workspace folders, the project record, then "projectRemoved" and the prune of its sidebar
// folder. No rollback: a failing step leaves the steps before it done.
boost::asio::awaitable<void> remove_project(app::App& app, std::string project_id);

} // namespace mgd::rpc

namespace mgd::rpc::projects {

boost::asio::awaitable<mg_proto::json::Value> projects_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_add(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_remove(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_move(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_pin(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_rename(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_set_emoji(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_auto_emoji(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_set_clone_folders(Call& call);
boost::asio::awaitable<mg_proto::json::Value> project_branches(Call& call);
boost::asio::awaitable<mg_proto::json::Value> projects_import(Call& call);

} // namespace mgd::rpc::projects
