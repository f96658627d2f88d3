#pragma once
// Friends and open friend requests as the relay reports them; the host keeps and forwards them
// unchanged. The relay's time stamps are carried, never interpreted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::friends {

// One online host of a friend.
struct FriendHost {
    std::string hostId;
    std::string hostName;

    static constexpr std::string_view json_name = "FriendHost";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("hostId", &FriendHost::hostId), required("hostName", &FriendHost::hostName)};
    }
    friend bool operator==(const FriendHost&, const FriendHost&) = default;
};

struct Friend {
    std::string handle;
    std::string accountKey;        // the friend's account public key, standard base64
    std::vector<FriendHost> hosts; // empty: offline
    std::int64_t since = 0;

    static constexpr std::string_view json_name = "Friend";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &Friend::handle), required("accountKey", &Friend::accountKey),
                          required("hosts", &Friend::hosts), required("since", &Friend::since)};
    }
    friend bool operator==(const Friend&, const Friend&) = default;
};

struct FriendRequest {
    std::string id;
    std::optional<std::string> handle;
    std::optional<std::string> email;
    std::int64_t createdAt = 0;

    static constexpr std::string_view json_name = "FriendRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &FriendRequest::id), optional("handle", &FriendRequest::handle),
                          optional("email", &FriendRequest::email), required("createdAt", &FriendRequest::createdAt)};
    }
    friend bool operator==(const FriendRequest&, const FriendRequest&) = default;
};

} // namespace mg_proto::friends
