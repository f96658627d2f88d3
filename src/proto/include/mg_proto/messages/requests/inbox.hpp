/*
 * Declares the one record that a chat uses to post to the inbox, with the chat's session id and
 * the body required and the title optional.
 */
#pragma once
// Parameters of the inbox kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"

namespace mg_proto::messages::requests {

// A message from a chat to the inbox.
struct InboxSend {
    std::string sessionId;
    // None and an empty title are different values, and == tells them apart, so keep that
    // difference when copying the record.
    std::optional<std::string> title;
    std::string body;

    static constexpr std::string_view json_name = "InboxSend";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &InboxSend::sessionId), optional("title", &InboxSend::title),
                                  required("body", &InboxSend::body)};
    }
    friend bool operator==(const InboxSend&, const InboxSend&) = default;
};

} // namespace mg_proto::messages::requests
