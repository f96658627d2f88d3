#pragma once
// What a friend's host may do here: list the projects shared with the friend and the friend's own
// chats, start and prompt chats under the access the user granted, cancel a turn and read a
// journal; and the user's approval or decline of a friend's waiting prompts. Also the filter of
// the events a friend's host hears.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/friends/project.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/request.hpp"
#include "mgd/core/events.hpp"

namespace mgd::app {
class App;
}

namespace mgd::friends::peer {

using AppPtr = std::shared_ptr<app::App>;

// The whole answer to a request on a friend's connection: the friend is looked up first, then
// only the five peer kinds are served.
boost::asio::awaitable<mg_proto::json::Value> handle(AppPtr app, std::string handle, mg_proto::messages::Request request);

std::vector<mg_proto::friends::FriendProject> projects(app::App& app, std::string_view handle);
std::vector<mg_proto::domain::AgentSession> sessions(app::App& app, std::string_view handle);
// The chat when the friend started it: "chat {} is not yours" otherwise.
mg_proto::domain::AgentSession own_session(app::App& app, std::string_view handle, std::string_view chat_id);
// A journal page without the prompts only the user answers.
mg_proto::domain::JournalPage journal_page(app::App& app, std::string_view chat_id, std::optional<std::int64_t> before);
// Starts a chat (no chat id) or prompts one of the friend's; returns the chat as stored.
boost::asio::awaitable<mg_proto::domain::AgentSession> ask(AppPtr app, std::string handle, std::string project_id,
                                                           std::optional<std::string> chat_id, std::string text);

// At most five ASCII words of the text, lower case, joined with "-"; "chat" without any.
std::string slug(std::string_view text);
// `base` when no local branch of the repository has that name, else the first free "{base}-N".
boost::asio::awaitable<std::string> free_branch(const mg_proto::domain::Project& project, std::string base);

// The user's decisions on a friend's waiting prompt.
boost::asio::awaitable<void> approve(AppPtr app, std::string chat_id, std::string prompt_id);
void decline(app::App& app, std::string_view chat_id, std::string_view prompt_id);

// The event as the friend's host may hear it (the host message text), or none.
std::optional<std::string> event_for(app::App& app, const std::string& handle, const core::events::Posted& event);

} // namespace mgd::friends::peer
