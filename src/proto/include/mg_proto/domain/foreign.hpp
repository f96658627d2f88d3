#pragma once
// Records of other subsystems that chat records carry whole. Until their own types exist they are
// held as free JSON: read without a check and written back unchanged.

#include "mg_proto/json.hpp"

namespace mg_proto::domain::foreign {

// How a chat a friend started came about: "handle", "level", "pendingPrompts".
using FriendOrigin = json::Value;
// A project that a friend shares with the user.
using FriendProject = json::Value;

} // namespace mg_proto::domain::foreign
