#pragma once
// A chat's conversation condensed for another chat: the plain user and agent messages, without
// tool calls, tool results or thoughts.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "mg_proto/domain/fork_context.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::fork {

inline constexpr std::int64_t no_limit = std::numeric_limits<std::int64_t>::max();

// The conversation of `chat_id` up to and including journal entry `limit`. Throws the store's
// error, also for an attachment of a prompt that is gone.
mg_proto::domain::ForkContext context(app::App& app, std::string_view chat_id, std::string_view title,
                                      std::int64_t limit = no_limit);

} // namespace mgd::agents::fork
