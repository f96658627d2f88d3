/*
 * Carries the parameters for finding, inviting and answering friends, for setting their access and
 * for chatting with them. A chat opened by FriendChatStart needs a handle, host and project, while
 * FriendChatSend goes on with a session id and text alone. PeerAsk covers both steps in one
 * record, with an optional session id telling them apart. The records hold data only, so the
 * checks on ids, tokens and text belong to whoever handles them.
 */
#pragma once
// Parameters of the friend and peer kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

struct FriendSearch {
    std::string query;

    static constexpr std::string_view json_name = "FriendSearch";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("query", &FriendSearch::query)};
    }
    friend bool operator==(const FriendSearch&, const FriendSearch&) = default;
};

struct FriendInvite {
    std::string email;

    static constexpr std::string_view json_name = "FriendInvite";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("email", &FriendInvite::email)};
    }
    friend bool operator==(const FriendInvite&, const FriendInvite&) = default;
};

// Answers a pending request by its id; one record serves both outcomes, with accept = false as the
// refusal.
struct FriendRespond {
    std::string requestId;
    // The initializer keeps a record built in code from holding an indeterminate bool, and a
    // forgotten assignment then refuses instead of accepting. In JSON the key is required, so a
    // refusal is stated and not inferred from a missing key.
    bool accept = false;

    static constexpr std::string_view json_name = "FriendRespond";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("requestId", &FriendRespond::requestId), required("accept",
                                  &FriendRespond::accept)};
    }
    friend bool operator==(const FriendRespond&, const FriendRespond&) = default;
};

// The opaque token of a friend invitation.
struct FriendInviteAccept {
    std::string token;

    static constexpr std::string_view json_name = "FriendInviteAccept";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("token", &FriendInviteAccept::token)};
    }
    friend bool operator==(const FriendInviteAccept&, const FriendInviteAccept&) = default;
};

struct FriendAccessSet {
    carried::FriendAccess access;

    static constexpr std::string_view json_name = "FriendAccessSet";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("access", &FriendAccessSet::access)};
    }
    // A defaulted == compares member by member, so it exists only while FriendAccess is comparable
    // itself; otherwise the compiler defines it as deleted and the first use fails to build.
    friend bool operator==(const FriendAccessSet&, const FriendAccessSet&) = default;
};

// The opening text travels with the target, so starting a chat and sending its first message take
// one request.
struct FriendChatStart {
    std::string handle;
    std::string hostId;
    std::string projectId;
    std::string text;

    static constexpr std::string_view json_name = "FriendChatStart";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &FriendChatStart::handle), required("hostId",
                                  &FriendChatStart::hostId), required("projectId", &FriendChatStart::projectId),
                                  required("text", &FriendChatStart::text)};
    }
    friend bool operator==(const FriendChatStart&, const FriendChatStart&) = default;
};

struct FriendChatSend {
    std::string sessionId;
    std::string text;

    static constexpr std::string_view json_name = "FriendChatSend";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &FriendChatSend::sessionId), required("text",
                                  &FriendChatSend::text)};
    }
    friend bool operator==(const FriendChatSend&, const FriendChatSend&) = default;
};

// A friend's prompt: a new chat when sessionId is none.
struct PeerAsk {
    // Required even when sessionId is given, so a follow-up prompt repeats the project of its
    // chat.
    std::string projectId;
    // Test for presence, not for emptiness: an optional holding "" is a different value from none,
    // and only none asks for a new chat.
    std::optional<std::string> sessionId;
    std::string text;

    static constexpr std::string_view json_name = "PeerAsk";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &PeerAsk::projectId), optional("sessionId", &PeerAsk::sessionId),
                                  required("text", &PeerAsk::text)};
    }
    friend bool operator==(const PeerAsk&, const PeerAsk&) = default;
};

} // namespace mg_proto::messages::requests
