#pragma once
// Prompts that wait for a Claude session limit to reset. Usage-limit retry is not built yet: no
// turn is ever recognised as limited, so nothing is recorded and there is nothing to clear.

#include <cstdint>
#include <string_view>
#include <vector>

#include "mg_proto/domain/prompt.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::limit_retry {

// Forgets the chat's waiting prompt after a turn that ended normally.
void clear(app::App& app, std::string_view chat_id);
// Keeps the content of a turn that hit the limit, to resend it after `resets_at`.
void record(app::App& app, std::string_view chat_id, const std::vector<mg_proto::domain::PromptContent>& content,
            std::int64_t resets_at, bool enable);

} // namespace mgd::agents::limit_retry
