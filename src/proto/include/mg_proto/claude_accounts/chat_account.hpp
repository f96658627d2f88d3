#pragma once
// The Claude account chosen for a chat. No accountId chooses the host's main login; an absent
// ChatAccount (where one is optional) means that no choice was made.

#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::claude_accounts {

struct ChatAccount {
    std::optional<std::string> accountId;

    static constexpr std::string_view json_name = "ChatAccount";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("accountId", &ChatAccount::accountId)};
    }
    friend bool operator==(const ChatAccount&, const ChatAccount&) = default;
};

} // namespace mg_proto::claude_accounts
