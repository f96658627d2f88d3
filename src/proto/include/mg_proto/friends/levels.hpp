#pragma once
// How far a friend may use a shared project, and how the friend's prompts reach the agent.

#include <cstdint>

#include "mg_proto/json.hpp"

namespace mg_proto::friends {

// Declaration order is the rank: read below readWrite.
enum class AccessLevel : std::uint8_t { Read, ReadWrite };
enum class RunPolicy : std::uint8_t { Auto, ApproveEachPrompt };

} // namespace mg_proto::friends

MG_JSON_ENUM(mg_proto::friends::AccessLevel, "read", "readWrite");
MG_JSON_ENUM(mg_proto::friends::RunPolicy, "auto", "approveEachPrompt");
