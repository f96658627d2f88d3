#pragma once
// Prompts that wait for a Claude session limit to reset: kept in table limit_retry_prompts under
// the chat's id while the chat's limitRetry shows when the limit resets, and resent by the sleep
// planner once it has.

#include <cstdint>
#include <string_view>
#include <vector>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/domain/session.hpp"
#include "mgd/agents/limit_retry/reset.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::limit_retry {

// Forgets the chat's waiting prompt after a turn that ended normally. Throws the store's error.
void clear(app::App& app, std::string_view chat_id);
// Keeps the content of a turn that hit the limit after what already waits, to resend it after
// `resets_at`; the prompt and the chat's limitRetry are stored together. `enable` keeps the
// retry switched on (a resend that met the limit again). A reset that is not ahead of the margin
// is put off by at least a minute, longer each time the chat is refused with the same reset.
// Throws the store's error; nothing is stored then.
void record(app::App& app, std::string_view chat_id, const std::vector<mg_proto::domain::PromptContent>& content,
            std::int64_t resets_at, bool enable);
// Switches the resend of the chat's waiting prompt on or off and announces the chat; the changed
// chat. "{title} has no prompt waiting for the session limit to reset" for a chat without one.
mg_proto::domain::AgentSession set_enabled(app::App& app, std::string_view chat_id, bool enabled);
// Resends the waiting prompt. It leaves the store only once the resend is on the chat's channel;
// a resend that fails puts it into the chat's draft and is thrown. "no limit_retry_prompts with
// id {}" when none waits.
void fire(app::App& app, std::string_view chat_id);

// The moment the planner resends at: the reset plus the margin.
inline std::int64_t due(const mg_proto::domain::LimitRetry& retry) { return plus_margin(retry.resetsAt); }

} // namespace mgd::agents::limit_retry
