#pragma once
// The user's answer to a prompt a chat's agent waits on: a permission, a question or a terminal ask.

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class QuestionAction { Accept, Decline, Cancel };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::QuestionAction, "accept", "decline", "cancel");

namespace mg_proto::domain {

namespace answer {

struct Permission {
    std::string optionId;
    static constexpr std::string_view json_name = "Permission";
    static constexpr std::string_view json_expecting = "struct variant PromptAnswer::Permission";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("optionId", &Permission::optionId)};
    }
    friend bool operator==(const Permission&, const Permission&) = default;
};

struct Question {
    QuestionAction action = QuestionAction::Accept;
    // The values entered, written in ascending key order; a repeated key keeps its last value.
    std::map<std::string, json::Value> content;
    static constexpr std::string_view json_name = "Question";
    static constexpr std::string_view json_expecting = "struct variant PromptAnswer::Question";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("action", &Question::action), required("content", &Question::content)};
    }
    friend bool operator==(const Question&, const Question&) = default;
};

struct Terminal {
    TerminalAskOutcome outcome = TerminalAskOutcome::Done;
    static constexpr std::string_view json_name = "Terminal";
    static constexpr std::string_view json_expecting = "struct variant PromptAnswer::Terminal";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("outcome", &Terminal::outcome)};
    }
    friend bool operator==(const Terminal&, const Terminal&) = default;
};

// The open prompt ended without an answer.
struct Cancelled {
    static constexpr std::string_view json_name = "Cancelled";
    static constexpr std::string_view json_expecting = "struct variant PromptAnswer::Cancelled";
    static auto json_fields() { return std::tuple{}; }
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
};

} // namespace answer

using PromptAnswer = std::variant<answer::Permission, answer::Question, answer::Terminal, answer::Cancelled>;

} // namespace mg_proto::domain

// Readers that fall back take a type they do not know as a cancellation.
MG_JSON_UNION_FALLBACK(mg_proto::domain::PromptAnswer, "PromptAnswer", "type", 3, "permission", "question", "terminal", "cancelled");
