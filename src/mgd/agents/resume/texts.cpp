/*
 * Composes the prompt parts that tell an agent what the restart cost it: either the plain restart
 * line, or the user's answer to a lost permission or question. The answer's variant must match the
 * prompt's. Both results end with the same continue line.
 */
#include "mgd/agents/resume/texts.hpp"

#include <stdexcept>

namespace mgd::agents::resume {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;

namespace {

constexpr const char* restart_line = "The mossy.gecko host restarted while you were working.";
constexpr const char* continue_line =
    "Continue where you left off; re-check anything that was running (commands, builds and tests were stopped).";

// Gives an empty string for a missing or non-string value, so a request without a title or message
// yields empty quotes in the sentence, not an error.
std::string string_at(const json::Value* v) { return v && v->is_string() ? v->as_string() : std::string(); }

// Turns the chosen id into the name the user saw: with an option of id "a1" and name "Allow once",
// "a1" gives "Allow once". An id that is not listed, or whose name is missing or not a string, is
// returned itself, so the sentence still names a choice.
std::string option_name(const json::Value& request, const std::string& option_id) {
    if (const auto* options = request.find("options"); options && options->is_array())
        for (const auto& o : options->as_array()) {
            const auto* id = o.find("optionId");
            if (id && id->is_string() && id->as_string() == option_id) {
                const auto* name = o.find("name");
                return name && name->is_string() ? name->as_string() : option_id;
            }
        }
    return option_id;
}

} // namespace

std::vector<std::string> restart_texts() { return {restart_line, continue_line}; }

std::vector<std::string> answer_texts(const dom::JournalBody& prompt, const dom::PromptAnswer& answer) {
    std::string first;
    if (const auto* p = std::get_if<dom::journal::Permission>(&prompt)) {
        const auto* a = std::get_if<dom::answer::Permission>(&answer);
        if (!a)
            throw std::runtime_error("the answer does not fit the prompt");
        const auto* tool = p->request.find("toolCall");
        // The tool call may be absent, so its title is looked up only when it was found.
        std::string title = string_at(tool ? tool->find("title") : nullptr);
        first = "The mossy.gecko host restarted while you waited for permission for \"" + title +
                "\", so the request was lost. The user chose: " + option_name(p->request, a->optionId) + ".";
    } else if (const auto* q = std::get_if<dom::journal::Question>(&prompt)) {
        const auto* a = std::get_if<dom::answer::Question>(&answer);
        if (!a)
            throw std::runtime_error("the answer does not fit the prompt");
        std::string part;
        if (a->action == dom::QuestionAction::Decline) {
            part = "The user declined to answer.";
        } else {
            // Every action other than Decline lands here; the fields are gathered into one JSON
            // object, so the agent sees each key with its value.
            json::Object content;
            for (const auto& [key, value] : a->content)
                content.emplace_back(key, value);
            part = "The user answered: " + json::to_text(json::Value(std::move(content)));
        }
        first = "The mossy.gecko host restarted while you waited for the user's answer to \"" +
                string_at(q->request.find("message")) + "\", so the question was lost. " + part;
    } else {
        // Terminal asks end up here too: recover closes them, so they have no answer to pass on.
        throw std::runtime_error("the answer does not fit the prompt");
    }
    return {std::move(first), continue_line};
}

} // namespace mgd::agents::resume
