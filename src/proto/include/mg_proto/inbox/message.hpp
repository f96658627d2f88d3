#pragma once
// One short note that an agent's chat leaves for the user.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::inbox {

struct InboxMessage {
    std::string id;
    std::optional<std::string> scheduleId; // the schedule whose run sent it
    std::string sessionId;                 // the chat that sent it (which may since be gone)
    std::int64_t createdAt = 0;            // ms since the epoch
    std::optional<std::string> title;
    std::string body;
    bool read = false;

    static constexpr std::string_view json_name = "InboxMessage";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &InboxMessage::id),         optional("scheduleId", &InboxMessage::scheduleId),
                          required("sessionId", &InboxMessage::sessionId), required("createdAt", &InboxMessage::createdAt),
                          optional("title", &InboxMessage::title),   required("body", &InboxMessage::body),
                          required("read", &InboxMessage::read)};
    }
    friend bool operator==(const InboxMessage&, const InboxMessage&) = default;
};

} // namespace mg_proto::inbox
