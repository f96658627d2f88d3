#pragma once
// The user's grants to friends: which projects, at which level, under which run policy. Read
// afresh for every request of a friend's host; never cached.

#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/friends/access.hpp"

namespace mgd::app {
class App;
}

namespace mgd::friends::access {

// The stored grant under exactly `handle`, else the default: no projects, "auto".
mg_proto::friends::FriendAccess get(app::App& app, std::string_view handle);
// Checks the friend and every project, stores the grant under the friend's handle as the relay
// lists it (leading "@" dropped) and broadcasts the friends state. Nothing is stored on failure.
void set(app::App& app, mg_proto::friends::FriendAccess grant);
// The level of the first entry naming the project; none when it is not shared.
std::optional<mg_proto::friends::AccessLevel> level(app::App& app, std::string_view handle, std::string_view project_id);

} // namespace mgd::friends::access
