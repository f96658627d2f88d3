#pragma once
// Reports of git, file and import requests, and the pure halves of producing them: the parsers
// of git's output and the orders of folder listings. The commands themselves are run elsewhere.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

// Another workspace tool whose projects can be imported.
enum class ImportSource { Orca, Paseo };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::ImportSource, "orca", "paseo");

namespace mg_proto::domain {

struct GitBranch {
    std::string name; // after "refs/heads/", or after "refs/remotes/" (starting with the remote)
    bool isRemote = false;

    static constexpr std::string_view json_name = "GitBranch";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("name", &GitBranch::name), required("isRemote", &GitBranch::isRemote)};
    }
    friend bool operator==(const GitBranch&, const GitBranch&) = default;
};

struct ChangedFile {
    std::string path;
    std::string status; // git's two-letter short status, trimmed ("M", "??", "RM")
    std::uint32_t additions = 0;
    std::uint32_t deletions = 0;

    static constexpr std::string_view json_name = "ChangedFile";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("path", &ChangedFile::path), required("status", &ChangedFile::status),
                          required("additions", &ChangedFile::additions),
                          required("deletions", &ChangedFile::deletions)};
    }
    friend bool operator==(const ChangedFile&, const ChangedFile&) = default;
};

struct WorkspaceChanges {
    std::vector<ChangedFile> files;
    std::string diff;

    static constexpr std::string_view json_name = "WorkspaceChanges";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("files", &WorkspaceChanges::files), required("diff", &WorkspaceChanges::diff)};
    }
    friend bool operator==(const WorkspaceChanges&, const WorkspaceChanges&) = default;
};

// An entry of a folder inside a workspace.
struct FileEntry {
    std::string name;
    std::string path; // relative to the workspace's folder
    bool isDirectory = false;
    std::uint64_t size = 0;

    static constexpr std::string_view json_name = "FileEntry";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("name", &FileEntry::name), required("path", &FileEntry::path),
                          required("isDirectory", &FileEntry::isDirectory), required("size", &FileEntry::size)};
    }
    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

// A sub-folder of a folder on the host, for the folder picker.
struct DirectoryEntry {
    std::string name;
    std::string path;
    bool isGitRepo = false;

    static constexpr std::string_view json_name = "DirectoryEntry";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("name", &DirectoryEntry::name), required("path", &DirectoryEntry::path),
                          required("isGitRepo", &DirectoryEntry::isGitRepo)};
    }
    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

struct DirectoryListing {
    std::string path;
    std::optional<std::string> parent; // none for the root
    std::string home;
    bool isGitRepo = false;
    std::vector<DirectoryEntry> entries;

    static constexpr std::string_view json_name = "DirectoryListing";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("path", &DirectoryListing::path), optional("parent", &DirectoryListing::parent),
                          required("home", &DirectoryListing::home), required("isGitRepo", &DirectoryListing::isGitRepo),
                          required("entries", &DirectoryListing::entries)};
    }
    friend bool operator==(const DirectoryListing&, const DirectoryListing&) = default;
};

struct ImportFailure {
    std::string path;
    std::string error;

    static constexpr std::string_view json_name = "ImportFailure";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("path", &ImportFailure::path), required("error", &ImportFailure::error)};
    }
    friend bool operator==(const ImportFailure&, const ImportFailure&) = default;
};

struct ImportReport {
    std::vector<std::string> imported;
    std::vector<std::string> existing;
    std::vector<ImportFailure> failed;

    static constexpr std::string_view json_name = "ImportReport";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("imported", &ImportReport::imported), required("existing", &ImportReport::existing),
                          required("failed", &ImportReport::failed)};
    }
    friend bool operator==(const ImportReport&, const ImportReport&) = default;
};

struct ReclaimReport {
    std::uint32_t workspaces = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::vector<std::string> skipped;

    static constexpr std::string_view json_name = "ReclaimReport";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaces", &ReclaimReport::workspaces), required("files", &ReclaimReport::files),
                          required("bytes", &ReclaimReport::bytes), required("skipped", &ReclaimReport::skipped)};
    }
    friend bool operator==(const ReclaimReport&, const ReclaimReport&) = default;
};

enum class ReclaimSkip { WorktreeMissing, NoClones, LibraryOpenInUnity };
// "{title}: its worktree folder is missing" and the like.
std::string reclaim_skip_line(std::string_view workspace_title, ReclaimSkip why);

// ---- git output ----

// Arguments of the git commands whose output the parsers below read.
std::vector<std::string> branches_args();       // for-each-ref, newest commit first
std::vector<std::string> status_args();         // porcelain v1, NUL-separated, every untracked file
std::vector<std::string> numstat_args();        // diff HEAD --numstat
std::vector<std::string> diff_args();           // diff HEAD --no-color
std::vector<std::string> untracked_diff_args(const std::string& path); // exit status 1 is success

// `for-each-ref --format=%(refname)` lines: refs/heads/x local, refs/remotes/x remote, "/HEAD" skipped.
std::vector<GitBranch> parse_branches(std::string_view output);

struct StatusEntry {
    std::string status; // trimmed
    std::string path;
    friend bool operator==(const StatusEntry&, const StatusEntry&) = default;
};
// `status --porcelain=v1 -z`: a copy or rename is listed once, under its new path.
std::vector<StatusEntry> parse_status(std::string_view output);

struct LineCounts {
    std::uint32_t additions = 0;
    std::uint32_t deletions = 0;
    friend bool operator==(const LineCounts&, const LineCounts&) = default;
};
// `diff --numstat` lines by path; binary files ("-") give none. Quoted paths are unquoted, and a
// rename ("a => b", "dir/{a => b}/f") is also entered under its new path.
std::map<std::string, LineCounts> parse_numstat(std::string_view output);

// Added lines of a diff: lines that begin with "+", the "+++" file header excepted.
std::uint32_t count_added_lines(std::string_view diff);

// Assembles the changes of a worktree from the outputs of status, numstat and diff; the diff of
// each untracked file comes from `untracked_diff` (called once per such file, in order).
WorkspaceChanges build_changes(std::string_view status_output, std::string_view numstat_output,
                               std::string_view diff_output,
                               const std::function<std::string(const std::string& path)>& untracked_diff);

// Undoes git's C-style quoting of a path ("\"a\\\"b\"" -> a"b); text without quotes is returned as is.
std::string unquote_git_path(std::string_view text);

// ---- folder listings ----

// Names lower-cased (ASCII), then compared byte by byte, the shorter first on a tie.
bool name_less_ignoring_case(std::string_view a, std::string_view b);
// Folders first, then by name ignoring case.
void sort_file_entries(std::vector<FileEntry>& entries);
void sort_directory_entries(std::vector<DirectoryEntry>& entries);

// The folder a host listing shows: home when none is given, "~" and "~/..." relative to home.
std::string listing_path(const std::optional<std::string>& path, std::string_view home);

} // namespace mg_proto::domain
