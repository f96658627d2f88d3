#pragma once
// Paseo's data: "projects/projects.json" and "projects/workspaces.json" in Paseo's home folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json.hpp"
#include "mgd/imports/candidate.hpp"

namespace mgd::imports::paseo {

struct PaseoProject {
    std::string projectId;
    std::string rootPath;
    std::optional<std::string> customName;
    std::optional<std::string> archivedAt;

    static constexpr std::string_view json_name = "PaseoProject";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("projectId", &PaseoProject::projectId),
                          required("rootPath", &PaseoProject::rootPath),
                          defaulted("customName", &PaseoProject::customName),
                          defaulted("archivedAt", &PaseoProject::archivedAt)};
    }
};

struct PaseoWorkspace {
    std::string projectId;
    std::string cwd;
    std::optional<std::string> archivedAt;
    std::optional<std::string> pinnedAt;

    static constexpr std::string_view json_name = "PaseoWorkspace";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("projectId", &PaseoWorkspace::projectId), required("cwd", &PaseoWorkspace::cwd),
                          defaulted("archivedAt", &PaseoWorkspace::archivedAt),
                          defaulted("pinnedAt", &PaseoWorkspace::pinnedAt)};
    }
};

// $PASEO_HOME ("~/" at its start meaning the home folder), else ~/.paseo.
std::filesystem::path home();

// The candidates of the live projects and workspaces whose folders exist, sorted, with
// neighbouring repeats of one folder removed.
std::vector<Candidate> read();
// The same from a given home folder.
std::vector<Candidate> read_from(const std::filesystem::path& home);

} // namespace mgd::imports::paseo
