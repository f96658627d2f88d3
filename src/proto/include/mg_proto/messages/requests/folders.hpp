/*
 * Declares plain records for creating, renaming and moving sidebar folders. Each one pairs its
 * JSON keys with member pointers in json_fields, so generic record code can reach the members
 * without code written for that type. A member left out of that tuple would still take part in ==,
 * so the struct and its field list must change together.
 */
#pragma once
// Parameters of the sidebar folder kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"

namespace mg_proto::messages::requests {

// A folder inside parentId (none: top level) of projects, or of one project's workspaces.
struct FolderCreate {
    std::string name;
    std::optional<std::string> parentId;
    // With both ids none the folder lands at the top level of projects; with only projectId "p1"
    // it lands at the top level of that project's workspaces.
    std::optional<std::string> projectId;

    static constexpr std::string_view json_name = "FolderCreate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("name", &FolderCreate::name), optional("parentId", &FolderCreate::parentId),
                                  optional("projectId", &FolderCreate::projectId)};
    }
    friend bool operator==(const FolderCreate&, const FolderCreate&) = default;
};

struct FolderRename {
    std::string folderId;
    std::string name;

    static constexpr std::string_view json_name = "FolderRename";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("folderId", &FolderRename::folderId), required("name", &FolderRename::name)};
    }
    friend bool operator==(const FolderRename&, const FolderRename&) = default;
};

// Moves a folder into another; none: the top level.
struct FolderMove {
    std::string folderId;
    // No projectId stands beside it, so a move names the target folder but not the tree that
    // folder belongs to.
    std::optional<std::string> parentId;

    static constexpr std::string_view json_name = "FolderMove";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("folderId", &FolderMove::folderId), optional("parentId", &FolderMove::parentId)};
    }
    friend bool operator==(const FolderMove&, const FolderMove&) = default;
};

} // namespace mg_proto::messages::requests
