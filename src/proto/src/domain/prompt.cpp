/*
 * Converts a prompt's content list to JSON text and back, leaving all checking to the codecs.
 */
#include "mg_proto/domain/prompt.hpp"

namespace mg_proto::domain {

std::string write_prompt(const std::vector<PromptContent>& prompt) { return json::to_text(prompt); }

std::vector<PromptContent> read_prompt(std::string_view document) {
    return json::from_text<std::vector<PromptContent>>(document);
}

} // namespace mg_proto::domain
