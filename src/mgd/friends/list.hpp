#pragma once
// The friend list the relay last delivered, read afresh from the stored friends state on every
// call: who the user's friends are, by handle and by the account key a client presents.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/friends/friend.hpp"

namespace mgd::app {
class App;
}

namespace mgd::friends {

// "@{} is not your friend" with the handle as given, leading "@" removed.
std::string not_your_friend(std::string_view handle);
// Why a former friend's connection is closed.
std::string no_longer_a_friend(std::string_view handle);
// The handle without its leading "@" characters.
std::string_view bare_handle(std::string_view handle);

// In stored order; empty when the relay has delivered nothing yet.
std::vector<mg_proto::friends::Friend> friends(app::App& app);
// By handle, exactly (leading "@" ignored); throws "@{} is not your friend".
mg_proto::friends::Friend friend_named(app::App& app, std::string_view handle);
// The handle of the friend whose account key is `key` (compared as text).
std::optional<std::string> friend_for_key(app::App& app, const std::string& key);

// Throws unless the handle is in the relay's form ([a-z0-9_-], not empty): a handle from the
// relay ends up in branch names and agent text, and is trusted no further than that.
void require_plain_handle(std::string_view handle);

} // namespace mgd::friends
