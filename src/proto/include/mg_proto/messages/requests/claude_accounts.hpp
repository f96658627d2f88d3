#pragma once
// Parameters of the Claude account kinds. No account id names the host's main login.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"

namespace mg_proto::messages::requests {

// Adds an account under a display name.
struct ClaudeAccountAdd {
    std::string name;

    static constexpr std::string_view json_name = "ClaudeAccountAdd";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("name", &ClaudeAccountAdd::name)};
    }
    friend bool operator==(const ClaudeAccountAdd&, const ClaudeAccountAdd&) = default;
};

// Starts the login of an added account, or of the main login.
struct ClaudeAccountLogin {
    std::optional<std::string> accountId;

    static constexpr std::string_view json_name = "ClaudeAccountLogin";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("accountId", &ClaudeAccountLogin::accountId)};
    }
    friend bool operator==(const ClaudeAccountLogin&, const ClaudeAccountLogin&) = default;
};

// Moves a login to a place in the order of all logins, counted from 0.
struct ClaudeAccountMove {
    std::optional<std::string> accountId;
    std::uint64_t position = 0;

    static constexpr std::string_view json_name = "ClaudeAccountMove";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("accountId", &ClaudeAccountMove::accountId),
                                  required<json::UsizeCodec>("position", &ClaudeAccountMove::position)};
    }
    friend bool operator==(const ClaudeAccountMove&, const ClaudeAccountMove&) = default;
};

// Removes an added account.
struct ClaudeAccountRemove {
    std::string accountId;

    static constexpr std::string_view json_name = "ClaudeAccountRemove";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("accountId", &ClaudeAccountRemove::accountId)};
    }
    friend bool operator==(const ClaudeAccountRemove&, const ClaudeAccountRemove&) = default;
};

} // namespace mg_proto::messages::requests
