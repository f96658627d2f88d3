#pragma once
// What the relay sends on the host's control socket, tagged by "type".

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/friends/account.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::relay {

struct ChallengeMessage {
    std::string relayKey; // standard base64
    std::string nonce;    // standard base64, any length
    static constexpr std::string_view json_name = "Challenge";
    static constexpr std::string_view json_expecting = "struct variant RelayToHost::Challenge";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("relayKey", &ChallengeMessage::relayKey), required("nonce", &ChallengeMessage::nonce)};
    }
    friend bool operator==(const ChallengeMessage&, const ChallengeMessage&) = default;
};

// A client dialled the relay for this host.
struct IncomingMessage {
    std::string connectionId;
    static constexpr std::string_view json_name = "Incoming";
    static constexpr std::string_view json_expecting = "struct variant RelayToHost::Incoming";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("connectionId", &IncomingMessage::connectionId)};
    }
    friend bool operator==(const IncomingMessage&, const IncomingMessage&) = default;
};

struct ResponseMessage {
    std::uint64_t id = 0;
    json::Value result; // required, null included
    static constexpr std::string_view json_name = "Response";
    static constexpr std::string_view json_expecting = "struct variant RelayToHost::Response";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &ResponseMessage::id), required("result", &ResponseMessage::result)};
    }
    friend bool operator==(const ResponseMessage&, const ResponseMessage&) = default;
};

struct ErrorMessage {
    std::uint64_t id = 0;
    std::string message; // the request fails with exactly this text
    static constexpr std::string_view json_name = "Error";
    static constexpr std::string_view json_expecting = "struct variant RelayToHost::Error";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &ErrorMessage::id), required("message", &ErrorMessage::message)};
    }
    friend bool operator==(const ErrorMessage&, const ErrorMessage&) = default;
};

struct FriendsMessage {
    friends::RelayFriends state;
    static constexpr std::string_view json_name = "Friends";
    static constexpr std::string_view json_expecting = "struct variant RelayToHost::Friends";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("state", &FriendsMessage::state)};
    }
    friend bool operator==(const FriendsMessage&, const FriendsMessage&) = default;
};

struct AccountDeletedMessage {
    std::string handle;
    static constexpr std::string_view json_name = "AccountDeleted";
    static constexpr std::string_view json_expecting = "struct variant RelayToHost::AccountDeleted";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &AccountDeletedMessage::handle)};
    }
    friend bool operator==(const AccountDeletedMessage&, const AccountDeletedMessage&) = default;
};

using RelayToHost =
    std::variant<ChallengeMessage, IncomingMessage, ResponseMessage, ErrorMessage, FriendsMessage, AccountDeletedMessage>;

// Reads one text message of the control socket: exactly one JSON value, an object or the array
// form (the tag first, then the variant's fields in order).
RelayToHost read_relay_to_host(std::string_view text);

} // namespace mg_proto::relay

MG_JSON_UNION(mg_proto::relay::RelayToHost, "RelayToHost", "type", "challenge", "incoming", "response", "error", "friends",
              "accountDeleted");
