#pragma once
// The user's chats on friends' hosts, and the whole friends picture of one host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/friends/access.hpp"
#include "mg_proto/friends/account.hpp"
#include "mg_proto/friends/friend.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::friends {

// A mirror of a chat that runs on a friend's host; its identity is the session's id there.
struct FriendChat {
    domain::AgentSession session;
    std::string handle; // the friend who owns the host
    std::string hostId;
    std::string hostName;
    std::string projectId;
    std::string projectName;

    static constexpr std::string_view json_name = "FriendChat";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("session", &FriendChat::session),     required("handle", &FriendChat::handle),
                          required("hostId", &FriendChat::hostId),       required("hostName", &FriendChat::hostName),
                          required("projectId", &FriendChat::projectId), required("projectName", &FriendChat::projectName)};
    }
    friend bool operator==(const FriendChat&, const FriendChat&) = default;
};

// Built for each reply and event, never stored.
struct FriendsState {
    std::optional<Account> account;
    bool relayConnected = false;
    std::vector<Friend> friends;
    std::vector<FriendRequest> incoming;
    std::vector<FriendRequest> outgoing;
    std::vector<FriendAccess> access;
    std::vector<FriendChat> chats;

    static constexpr std::string_view json_name = "FriendsState";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("account", &FriendsState::account),   required("relayConnected", &FriendsState::relayConnected),
                          required("friends", &FriendsState::friends),   required("incoming", &FriendsState::incoming),
                          required("outgoing", &FriendsState::outgoing), required("access", &FriendsState::access),
                          required("chats", &FriendsState::chats)};
    }
    friend bool operator==(const FriendsState&, const FriendsState&) = default;
};

} // namespace mg_proto::friends
