#pragma once
// Turns the host starts by itself. Each marks the chat working, then puts its command on the
// chat's channel (starting its task when it sleeps); a command that cannot be sent puts the chat
// back at rest and is thrown.

#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/domain/session.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::host_turns {

namespace dom = mg_proto::domain;

// The content of an automatic prompt: the chat's pending fork, taken out, then the texts; the
// chat is marked working. `before` receives the activity it had.
std::vector<dom::PromptContent> automatic_content(app::App& app, std::string_view chat_id,
                                                  const std::vector<std::string>& texts,
                                                  dom::AgentActivity* before = nullptr);
// An automatic prompt of the texts, journaled as `label`.
void send_automatic(app::App& app, std::string_view chat_id, const std::vector<std::string>& texts,
                    std::string label);
// Orchestration reports as one turn: `texts` its parts, `reports` the groups it carries, journaled
// as `label`.
void send_report(app::App& app, std::string_view chat_id, const std::vector<std::string>& texts,
                 std::vector<std::vector<std::string>> reports, std::string label);
// The turn that asks the agent to delete its cron job `job_id`.
void delete_cron(app::App& app, std::string_view chat_id, const std::string& job_id);
// The turn that resends prompts held at the session limit; the chat's limitRetry goes.
void resend_after_limit(app::App& app, std::string_view chat_id, std::vector<dom::PromptContent> content);

} // namespace mgd::agents::host_turns
