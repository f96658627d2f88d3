#pragma once
// Requests delegated to an orchestrator: the header that says who asks and how to answer, the
// chat that takes a request, the listing of a project's orchestrators, the branch slug of a
// workspace made for a request, and the delegation itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/delegation.hpp"
#include "mg_proto/domain/orchestrator.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgd::app {
class App;
}

namespace mgd::orchestrator_roles {

inline constexpr std::string_view inbox_title = "Inbox";
inline constexpr std::size_t slug_limit = 40;

// A decimal number that fits 32 bits, an optional leading "+" allowed; none for anything else.
std::optional<std::uint32_t> decimal_u32(std::string_view s);

// "[Request from chat …. Report back with: mg chat send <id> "<message>"]"; every value placed on
// the command line is shell-quoted when it needs to be.
std::string header(app::App& app, const mg_proto::domain::RequestOrigin& origin);
// 1 for the base itself, N for "base N", none otherwise.
std::optional<std::uint32_t> title_number(std::string_view title, std::string_view base);
// The chat that takes the workspace's requests, made an orchestrator (made itself when missing).
mg_proto::domain::AgentSession intake(app::App& app, const mg_proto::domain::Workspace& workspace);
// One line per workspace: "\n  {title} — {responsibility or (general)}".
std::string listing(const std::vector<mg_proto::domain::Workspace>& workspaces);
// "Fix the login page!" -> "fix-the-login-page"; at most 40 characters, "task" when empty.
std::string slug(std::string_view text);

// Hands the request to the project's orchestrator (the one named by `to` when given), or, for a
// project without one, to a new "request/<slug>" workspace with a chat on the default agent.
// An origin on this host must name a stored chat; its title comes from the store.
boost::asio::awaitable<mg_proto::domain::Delegation>
delegate(std::shared_ptr<app::App> app, std::string project_id, std::string request, std::optional<std::string> to,
         std::optional<mg_proto::domain::RequestOrigin> origin);

} // namespace mgd::orchestrator_roles
