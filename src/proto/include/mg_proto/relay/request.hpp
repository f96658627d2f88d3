#pragma once
// The relay requests of the friends feature: "method" names the request and "params" holds
// its fields, left out for a request without fields. Only ever written by the host.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/json.hpp"

namespace mg_proto::relay {

struct AccountRegister {
    std::string handle;
    std::optional<std::string> email;
    std::string accountKey; // standard base64
    std::string proof;      // relay proof of the account key for the current challenge
    std::string hostName;
    static constexpr std::string_view json_name = "AccountRegister";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &AccountRegister::handle), optional("email", &AccountRegister::email),
                          required("accountKey", &AccountRegister::accountKey), required("proof", &AccountRegister::proof),
                          required("hostName", &AccountRegister::hostName)};
    }
    friend bool operator==(const AccountRegister&, const AccountRegister&) = default;
};

struct AccountSignIn {
    std::string accountKey;
    std::string proof;
    std::string hostName;
    static constexpr std::string_view json_name = "AccountSignIn";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("accountKey", &AccountSignIn::accountKey), required("proof", &AccountSignIn::proof),
                          required("hostName", &AccountSignIn::hostName)};
    }
    friend bool operator==(const AccountSignIn&, const AccountSignIn&) = default;
};

struct AccountSignOut {
    static constexpr std::string_view json_name = "AccountSignOut";
    static auto json_fields() { return std::tuple{}; }
    friend bool operator==(const AccountSignOut&, const AccountSignOut&) = default;
};

struct AccountDelete {
    std::string accountKey;
    std::string proof;
    static constexpr std::string_view json_name = "AccountDelete";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("accountKey", &AccountDelete::accountKey), required("proof", &AccountDelete::proof)};
    }
    friend bool operator==(const AccountDelete&, const AccountDelete&) = default;
};

struct FriendSearch {
    std::string query;
    static constexpr std::string_view json_name = "FriendSearch";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("query", &FriendSearch::query)};
    }
    friend bool operator==(const FriendSearch&, const FriendSearch&) = default;
};

struct FriendAdd {
    std::string handle;
    static constexpr std::string_view json_name = "FriendAdd";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &FriendAdd::handle)};
    }
    friend bool operator==(const FriendAdd&, const FriendAdd&) = default;
};

struct FriendInvite {
    std::string email;
    static constexpr std::string_view json_name = "FriendInvite";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("email", &FriendInvite::email)};
    }
    friend bool operator==(const FriendInvite&, const FriendInvite&) = default;
};

struct FriendRespond {
    std::string requestId;
    bool accept = false;
    static constexpr std::string_view json_name = "FriendRespond";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("requestId", &FriendRespond::requestId), required("accept", &FriendRespond::accept)};
    }
    friend bool operator==(const FriendRespond&, const FriendRespond&) = default;
};

struct FriendInviteAccept {
    std::string token;
    static constexpr std::string_view json_name = "FriendInviteAccept";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("token", &FriendInviteAccept::token)};
    }
    friend bool operator==(const FriendInviteAccept&, const FriendInviteAccept&) = default;
};

struct FriendRemove {
    std::string handle;
    static constexpr std::string_view json_name = "FriendRemove";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &FriendRemove::handle)};
    }
    friend bool operator==(const FriendRemove&, const FriendRemove&) = default;
};

using RelayRequest = std::variant<AccountRegister, AccountSignIn, AccountSignOut, AccountDelete, FriendSearch, FriendAdd,
                                  FriendInvite, FriendRespond, FriendInviteAccept, FriendRemove>;

inline constexpr std::array<std::string_view, std::variant_size_v<RelayRequest>> relay_methods{
    "accountRegister", "accountSignIn", "accountSignOut", "accountDelete",
    "friendSearch",    "friendAdd",     "friendInvite",  "friendRespond", "friendInviteAccept", "friendRemove"};

inline std::string_view relay_method(const RelayRequest& r) noexcept { return relay_methods[r.index()]; }

// Appends `"method":…` and, unless the request has no fields, `,"params":{…}`.
void append_request_members(std::string& out, const RelayRequest& r);
void add_request_members(json::Object& out, const RelayRequest& r);

} // namespace mg_proto::relay

// A request on its own: {"method":…,"params":…}.
template <>
struct mg_proto::json::Codec<mg_proto::relay::RelayRequest> {
    static void write(std::string& out, const mg_proto::relay::RelayRequest& r) {
        out.push_back('{');
        mg_proto::relay::append_request_members(out, r);
        out.push_back('}');
    }
    static Value to_value(const mg_proto::relay::RelayRequest& r) {
        Object o;
        mg_proto::relay::add_request_members(o, r);
        return Value(std::move(o));
    }
};
