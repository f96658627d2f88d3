#pragma once
// Records of other modules that these records hold but that are not built yet. Each stands as a
// free JSON value, read and written back unchanged, until its own record replaces it here.

#include "mg_proto/json/value.hpp"

namespace mg_proto::domain::pending {

using ChatAccount = json::Value;              // the Claude account of a chat ("accountId")
using LiveActivityRegistration = json::Value; // a phone's live-activity registration

} // namespace mg_proto::domain::pending
