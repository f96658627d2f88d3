#pragma once
// What the user lets a friend do on this host, and what a chat keeps of the friend who started it.

#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/queued_prompt.hpp"
#include "mg_proto/friends/levels.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::friends {

struct ProjectAccess {
    std::string projectId;
    AccessLevel level = AccessLevel::Read;

    static constexpr std::string_view json_name = "ProjectAccess";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &ProjectAccess::projectId), required("level", &ProjectAccess::level)};
    }
    friend bool operator==(const ProjectAccess&, const ProjectAccess&) = default;
};

// The grant to one friend; without a stored one a friend has no projects and runs "auto".
struct FriendAccess {
    std::string handle; // without a leading "@"
    std::vector<ProjectAccess> projects;
    RunPolicy runPolicy = RunPolicy::Auto;

    static constexpr std::string_view json_name = "FriendAccess";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &FriendAccess::handle), required("projects", &FriendAccess::projects),
                          required("runPolicy", &FriendAccess::runPolicy)};
    }
    friend bool operator==(const FriendAccess&, const FriendAccess&) = default;
};

// Stamped on a chat that a friend started.
struct FriendOrigin {
    std::string handle;
    AccessLevel level = AccessLevel::Read; // the friend's level when the chat was created
    std::vector<domain::QueuedPrompt> pendingPrompts; // waiting for approval, oldest first

    static constexpr std::string_view json_name = "FriendOrigin";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("handle", &FriendOrigin::handle), required("level", &FriendOrigin::level),
                          required("pendingPrompts", &FriendOrigin::pendingPrompts)};
    }
    friend bool operator==(const FriendOrigin&, const FriendOrigin&) = default;
};

} // namespace mg_proto::friends
