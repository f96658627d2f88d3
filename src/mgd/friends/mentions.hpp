#pragma once
// Mentions of friends in the user's prompts: found in the text, attached to the prompt as one
// item per friend with the projects that friend shares, and what stands for such an item in the
// prompt an agent receives.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/friends/project.hpp"

namespace mgd::app {
class App;
}

namespace mgd::friends::mentions {

// The handles "@name" mentions in text order, lower case, duplicates kept. An "@" right after a
// letter, digit or "_" (an e-mail address) starts none.
std::vector<std::string> mentions(std::string_view text);

// The mention items to append to a prompt of the user: one per mentioned friend, in byte order
// of their handles; none without a friends account.
boost::asio::awaitable<std::vector<mg_proto::domain::PromptContent>>
hints(std::shared_ptr<app::App> app, const std::vector<mg_proto::domain::PromptContent>& content);

// A name that came from a friend's host as it may stand in agent text: no control characters,
// line breaks or backquotes, at most 80 characters.
std::string clean_name(std::string_view name);

// The hint naming the friend and the projects they share, with how to ask their agent.
std::string text(const std::string& handle, const std::vector<mg_proto::friends::FriendProject>& projects);

} // namespace mgd::friends::mentions
