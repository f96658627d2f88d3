#pragma once
// One project that a host offers to the user as a friend.

#include <string>
#include <string_view>

#include "mg_proto/friends/levels.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::friends {

struct FriendProject {
    std::string hostId;
    std::string hostName;
    std::string projectId;
    std::string name; // the project's display name when it has one, else its name
    AccessLevel level = AccessLevel::Read;

    static constexpr std::string_view json_name = "FriendProject";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("hostId", &FriendProject::hostId), required("hostName", &FriendProject::hostName),
                          required("projectId", &FriendProject::projectId), required("name", &FriendProject::name),
                          required("level", &FriendProject::level)};
    }
    friend bool operator==(const FriendProject&, const FriendProject&) = default;
};

} // namespace mg_proto::friends
