#pragma once
// The diff of an untracked file, made in-process: what `git diff --no-index /dev/null <file>`
// prints and the added lines git counts for it, without one git process per file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mgd::git {

// The file's "diff" attribute: set forces a text diff, unset a binary one; otherwise the content
// decides (a NUL byte in the first 8,000 bytes, or more than 512 MiB, makes it binary).
enum class DiffAttribute { Unspecified, Set, Unset };

// What the diff's "index" line needs of the repository.
struct DiffStyle {
    bool sha256 = false;        // the repository's object format
    std::size_t abbrev = 7;     // the length of git's abbreviated object names here
};

struct UntrackedDiff {
    std::uint32_t additions = 0;
    std::string diff; // empty for something that is no file (a nested repository's folder)
};

// A new file's diff as git prints it: `mode` is 0100644, 0100755 or 0120000 (the link's target
// is then the content). `too_big` marks a file past git's big-file threshold (always binary).
UntrackedDiff new_file_diff(std::string_view path, std::string_view content, unsigned mode, DiffAttribute attribute,
                            const DiffStyle& style, bool too_big = false);

// Reads `path` below `worktree` (a link is read as a link, never followed; a pipe is not waited
// on) and makes its diff. A path that is gone or no regular file or link gives no diff.
UntrackedDiff untracked_diff(const std::filesystem::path& worktree, const std::string& path, DiffAttribute attribute,
                             const DiffStyle& style);

// The "diff" attribute of each path, asked of git in a few runs however many paths there are.
std::vector<DiffAttribute> diff_attributes(const std::filesystem::path& worktree, const std::vector<std::string>& paths);

// A path as git shows it in a diff header: prefix and path in double quotes with C escapes when
// the path holds control characters, quotes, backslashes or non-ASCII bytes.
std::string quoted_path(std::string_view prefix, std::string_view path);

} // namespace mgd::git
