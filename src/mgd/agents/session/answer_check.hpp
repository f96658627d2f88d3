#pragma once
// The check a client's answer passes before it is handed to the chat's task, so that a request
// with a wrong answer fails with the reason instead of being dropped later.

#include <string>
#include <string_view>

#include "mg_proto/domain/answer.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::session {

// Throws when `answer` picks a permission option that the open prompt `prompt_id` of the chat
// did not offer. Anything else (unknown prompts too) is left to the chat's task.
void check_answer(app::App& app, std::string_view chat_id, const std::string& prompt_id,
                  const mg_proto::domain::PromptAnswer& answer);

} // namespace mgd::agents::session
