#pragma once
// The friends account as this host knows it, as exported to another host, and as the relay
// sees it with its friends and requests.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/friends/friend.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::friends {

struct Account {
    std::string handle; // without a leading "@"
    std::optional<std::string> email;
    std::string publicKey; // standard base64

    static constexpr std::string_view json_name = "Account";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &Account::handle), optional("email", &Account::email),
                          required("publicKey", &Account::publicKey)};
    }
    friend bool operator==(const Account&, const Account&) = default;
};

// Moves the account to another host of the same user; never stored.
struct AccountSecret {
    std::string handle;
    std::optional<std::string> email;
    std::string secretKey; // standard base64

    static constexpr std::string_view json_name = "AccountSecret";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &AccountSecret::handle), optional("email", &AccountSecret::email),
                          required("secretKey", &AccountSecret::secretKey)};
    }
    friend bool operator==(const AccountSecret&, const AccountSecret&) = default;
};

struct RelayFriends {
    Account account;
    std::vector<Friend> friends;
    std::vector<FriendRequest> incoming;
    std::vector<FriendRequest> outgoing;

    static constexpr std::string_view json_name = "RelayFriends";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("account", &RelayFriends::account), required("friends", &RelayFriends::friends),
                          required("incoming", &RelayFriends::incoming), required("outgoing", &RelayFriends::outgoing)};
    }
    friend bool operator==(const RelayFriends&, const RelayFriends&) = default;
};

} // namespace mg_proto::friends
