#pragma once
// The prompt texts that continue a chat whose agent was lost to a host restart.

#include <string>
#include <vector>

#include "mg_proto/domain/answer.hpp"
#include "mg_proto/domain/journal.hpp"

namespace mgd::agents::resume {

// The restart line and the continue line.
std::vector<std::string> restart_texts();

// What tells the agent the user's answer to a prompt that the restart lost, then the continue
// line. Throws "the answer does not fit the prompt" for an answer of another kind than the prompt.
std::vector<std::string> answer_texts(const mg_proto::domain::JournalBody& prompt,
                                      const mg_proto::domain::PromptAnswer& answer);

} // namespace mgd::agents::resume
