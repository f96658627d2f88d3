#pragma once
// One folder another workspace tool knows, as an import would take it over, and the order in
// which both tools' candidates are listed and imported.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mg_proto/domain/workspace.hpp"

namespace mgd::imports {

struct Candidate {
    std::filesystem::path repo; // the repository or plain folder that is (or becomes) the project
    std::filesystem::path path; // the workspace folder; equal to `repo` for a main checkout
    std::optional<std::string> name; // display name for a project the import creates
    bool pinned = false;             // pins the project
    std::optional<mg_proto::domain::WorkspaceStatus> status; // none leaves the lane alone

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Path order by components, each component by its bytes: /w/app/x before /w/app-x.
bool path_less(const std::filesystem::path& a, const std::filesystem::path& b);

// Stable: main checkouts and plain folders (path == repo) first, then by path_less.
void sort_candidates(std::vector<Candidate>& candidates);

// An existing folder, links followed.
bool is_folder(const std::filesystem::path& path);

} // namespace mgd::imports
