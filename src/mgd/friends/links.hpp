#pragma once
// The user's side of chats on friends' hosts: one client connection per friend's host, dialled
// through the relay with the friends account key, and a follow task per connection that keeps
// the local copies of those chats (table friend_chats) up to date from that host's events. A
// copy is stored under its host and chat id, and only its own host's events touch it.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/journal.hpp"
#include "mg_proto/friends/project.hpp"
#include "mg_proto/friends/state.hpp"

namespace mg_client {
class Connection;
struct Event;
}

namespace mgd::app {
class App;
}

namespace mgd::friends::links {

using AppPtr = std::shared_ptr<app::App>;
using ConnectionPtr = std::shared_ptr<mg_client::Connection>;

// The store id of a copy.
std::string key(std::string_view host_id, std::string_view chat_id);

// The open connection to the friend's host, dialled now when there is none or it closed.
boost::asio::awaitable<ConnectionPtr> connection(AppPtr app, std::string host_id);
// Ends the links to these hosts: their follow tasks stop and nothing more of them is applied.
void close_hosts(app::App& app, const std::set<std::string>& host_ids);

// One event of the friend's host `host_id`: it changes, removes or passes on the journal of that
// host's copies only.
void apply_event(app::App& app, const std::string& host_id, const mg_client::Event& event);

// The copy with this chat id: "no friend_chats with id {}" when none.
mg_proto::friends::FriendChat chat(app::App& app, std::string_view chat_id);
// Stores the copy and broadcasts friendChatChanged.
void save(app::App& app, const mg_proto::friends::FriendChat& chat);
// Deletes every copy with this chat id and broadcasts friendChatRemoved; none is no error.
void remove(app::App& app, std::string_view chat_id);

// The projects the friend's online hosts share with the user; a host that fails or takes longer
// than 10 s adds nothing.
boost::asio::awaitable<std::vector<mg_proto::friends::FriendProject>> projects(AppPtr app, std::string handle);
boost::asio::awaitable<mg_proto::friends::FriendChat> start(AppPtr app, std::string handle, std::string host_id,
                                                           std::string project_id, std::string text);
boost::asio::awaitable<void> send(AppPtr app, std::string chat_id, std::string text);
boost::asio::awaitable<void> cancel(AppPtr app, std::string chat_id);
boost::asio::awaitable<mg_proto::domain::JournalPage> journal(AppPtr app, std::string chat_id,
                                                              std::optional<std::int64_t> before);

// Follows again the live chats on the friends' online hosts; returns at once, failures are logged.
void resume(const AppPtr& app, boost::asio::any_io_executor ex);

} // namespace mgd::friends::links
