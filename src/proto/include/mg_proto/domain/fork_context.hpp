/*
 * Carries a chat's transcript to and from JSON as a context that names its source session and
 * title and lists the messages, each with a role, text and attachments. The json_fields of each
 * struct pairs the JSON keys with the members, so a renamed key changes the format that is read
 * and written.
 */
#pragma once
// The conversation of one chat carried into the agent session of another (or of a moved chat).

#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class ForkRole { User, Agent };

} // namespace mg_proto::domain

// The strings pair with the enumerators by position, User with "user" and Agent with "agent", so a
// new role needs its string at the same position.
MG_JSON_ENUM(mg_proto::domain::ForkRole, "user", "agent");

namespace mg_proto::domain {

struct ForkMessage {
    ForkRole role = ForkRole::User;
    std::string text;
    std::vector<Attachment> attachments;

    static constexpr std::string_view json_name = "ForkMessage";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("role", &ForkMessage::role), required("text", &ForkMessage::text),
                          lax("attachments", &ForkMessage::attachments)};
    }
    friend bool operator==(const ForkMessage&, const ForkMessage&) = default;
};

struct ForkContext {
    std::string sourceSessionId;
    std::string sourceTitle;
    std::vector<ForkMessage> messages;

    static constexpr std::string_view json_name = "ForkContext";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sourceSessionId", &ForkContext::sourceSessionId),
                          required("sourceTitle", &ForkContext::sourceTitle),
                          required("messages", &ForkContext::messages)};
    }
    friend bool operator==(const ForkContext&, const ForkContext&) = default;
};

} // namespace mg_proto::domain
