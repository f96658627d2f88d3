#pragma once
// Prompts that wait for a Claude session limit to reset. Recognising a limited turn is not built
// yet: no turn is recorded as limited, so there is nothing to clear; a chat that holds a waiting
// prompt can still have its retry switched on or off.

#include <cstdint>
#include <string_view>
#include <vector>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/domain/session.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::limit_retry {

// Forgets the chat's waiting prompt after a turn that ended normally.
void clear(app::App& app, std::string_view chat_id);
// Keeps the content of a turn that hit the limit, to resend it after `resets_at`.
void record(app::App& app, std::string_view chat_id, const std::vector<mg_proto::domain::PromptContent>& content,
            std::int64_t resets_at, bool enable);
// Switches the resend of the chat's waiting prompt on or off and announces the chat; the changed
// chat. "{title} has no prompt waiting for the session limit to reset" for a chat without one.
mg_proto::domain::AgentSession set_enabled(app::App& app, std::string_view chat_id, bool enabled);

} // namespace mgd::agents::limit_retry
