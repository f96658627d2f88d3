#pragma once
// A sidebar folder: a folder of projects (no projectId) or of one project's workspaces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

struct Folder {
    std::string id;
    std::string name;
    std::optional<std::string> parentId;  // none: top level of its kind
    std::optional<std::string> projectId; // none: a folder of projects
    std::int64_t createdAt = 0;

    static constexpr std::string_view json_name = "Folder";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Folder::id), required("name", &Folder::name),
                          optional("parentId", &Folder::parentId), optional("projectId", &Folder::projectId),
                          required("createdAt", &Folder::createdAt)};
    }
    friend bool operator==(const Folder&, const Folder&) = default;
};

} // namespace mg_proto::domain
