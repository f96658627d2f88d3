/*
 * Declares the parameter records for adding, placing, labelling and importing projects and for
 * choosing the folders their worktrees receive. ProjectAdd starts from a host path and
 * ProjectsImport from another tool, while the others name an existing project by projectId.
 * Several settings are optionals in which none is itself an instruction, such as clearing a name,
 * so a handler must not treat it as "leave unchanged".
 */
#pragma once
// Parameters of the project kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

// Adds a host folder as a project.
struct ProjectAdd {
    std::string path;

    static constexpr std::string_view json_name = "ProjectAdd";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("path", &ProjectAdd::path)};
    }
    friend bool operator==(const ProjectAdd&, const ProjectAdd&) = default;
};

// Puts a project into a folder of projects; none: the top level.
struct ProjectMove {
    std::string projectId;
    std::optional<std::string> folderId;

    static constexpr std::string_view json_name = "ProjectMove";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &ProjectMove::projectId), optional("folderId",
                                  &ProjectMove::folderId)};
    }
    friend bool operator==(const ProjectMove&, const ProjectMove&) = default;
};

struct ProjectPin {
    std::string projectId;
    // States the wanted result and not a toggle, so a repeated request doesn't undo the first.
    bool pinned = false;

    static constexpr std::string_view json_name = "ProjectPin";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &ProjectPin::projectId), required("pinned", &ProjectPin::pinned)};
    }
    friend bool operator==(const ProjectPin&, const ProjectPin&) = default;
};

// Sets the name shown for a project; none clears it.
struct ProjectRename {
    std::string projectId;
    // None takes the shown name away, while an optional holding "" is still a present value; a
    // handler that wants both to clear the name has to say so itself.
    std::optional<std::string> displayName;

    static constexpr std::string_view json_name = "ProjectRename";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &ProjectRename::projectId), optional("displayName",
                                  &ProjectRename::displayName)};
    }
    friend bool operator==(const ProjectRename&, const ProjectRename&) = default;
};

struct ProjectSetEmoji {
    std::string projectId;
    // A string and not a single character, since one visible emoji can span several code points: a
    // thumbs-up takes 4 bytes in UTF-8, and 8 with a skin tone.
    std::optional<std::string> emoji;

    static constexpr std::string_view json_name = "ProjectSetEmoji";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &ProjectSetEmoji::projectId), optional("emoji",
                                  &ProjectSetEmoji::emoji)};
    }
    friend bool operator==(const ProjectSetEmoji&, const ProjectSetEmoji&) = default;
};

// Imports the projects of another workspace tool; a dry run only reports.
struct ProjectsImport {
    // Value-initialized so that a default-constructed record has a defined source; the JSON key is
    // required, so a sender still has to name one.
    carried::ImportSource source{};
    // False means a real import, so code that builds this record for a preview must set it to
    // true.
    bool dryRun = false;

    static constexpr std::string_view json_name = "ProjectsImport";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("source", &ProjectsImport::source), required("dryRun", &ProjectsImport::dryRun)};
    }
    friend bool operator==(const ProjectsImport&, const ProjectsImport&) = default;
};

// Folders copied into every new worktree; none lets the host choose.
struct ProjectSetCloneFolders {
    std::string projectId;
    // Three cases differ: none leaves the choice to the host, an empty list names no folders at
    // all, and {"deps", "cache"} names exactly those two. Collapsing an empty list into none would
    // hand the choice back to the host.
    std::optional<std::vector<std::string>> cloneFolders;

    static constexpr std::string_view json_name = "ProjectSetCloneFolders";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("projectId", &ProjectSetCloneFolders::projectId), optional("cloneFolders",
                                  &ProjectSetCloneFolders::cloneFolders)};
    }
    // The lists compare element by element, so the same folders in another order count as a
    // different request.
    friend bool operator==(const ProjectSetCloneFolders&, const ProjectSetCloneFolders&) = default;
};

} // namespace mg_proto::messages::requests
