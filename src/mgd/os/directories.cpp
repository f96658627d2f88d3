/*
 * Resolves, lists and creates folders for a picker. list and create both resolve the asked path
 * against the home folder and pass the result through canonical_or_throw before they touch
 * anything below it. File system calls work on native paths, which become UTF-8 text only in
 * results and messages. A folder that cannot be opened or created throws, whereas a single entry
 * that cannot be examined is left out of the listing.
 */
#include "mgd/os/directories.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "mgd/core/paths.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/text/client_text.hpp"
#include "mgd/text/text.hpp"

namespace mgd::directories {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;

namespace {


// For display: a name that is not valid UTF-8 is altered here, so the text may no longer name the
// same folder.
std::string text_of(const fs::path& p) { return text::utf8_lossy(p.native()); }

// Changes ASCII letters only; the bytes of longer UTF-8 characters lie outside A to Z and stay
// intact.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string& s) {
    const char* ws = " \t\n\r\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

} // namespace

fs::path resolve(const std::optional<std::string>& path, const fs::path& base) {
    if (!path || *path == "~")
        return base;
    // Both characters are dropped, because joining a path that starts with "/" would replace the
    // base: "~/src" with base /home/u gives /home/u/src.
    if (path->starts_with("~/"))
        return base / path->substr(2);
    return fs::path(*path);
}

bool is_git_repo(const fs::path& folder) {
    std::error_code ec;
    // A missing entry sets the error code too, so the status itself need not be looked at.
    [[maybe_unused]] auto st = fs::status(folder / ".git", ec);
    return !ec;
}

dom::DirectoryListing list(const std::optional<std::string>& path, bool include_hidden) {
    if (path)
        text::require_no_nul(*path, "the path");
    const auto home = os::canonical_or_throw(core::paths::home());
    const auto folder = os::canonical_or_throw(resolve(path, home));

    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw os::FsError(folder, ec);
    std::vector<dom::DirectoryEntry> entries;
    // A read error past the first entry ends the reading (the iterator is spent then) but not the
    // listing: what was read is shown, as an entry that cannot be read is skipped.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const auto name = it->path().filename().native();
        if (!include_hidden && name.starts_with('.'))
            continue;
        // Kept apart from ec, which steers the loop: a broken link must not end the reading.
        std::error_code sec;
        // Links count by what they point at.
        if (!fs::is_directory(fs::status(it->path(), sec)) || sec)
            continue;
        entries.push_back({text::utf8_lossy(name), text_of(it->path()), is_git_repo(it->path())});
    }
    // Names that differ only in case compare equal and keep the order in which they were read.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return lower(a.name) < lower(b.name); });

    dom::DirectoryListing listing;
    listing.path = text_of(folder);
    // The root has no relative part and so gets no parent, while /home gets "/".
    if (folder.has_relative_path())
        listing.parent = text_of(folder.parent_path());
    listing.home = text_of(home);
    listing.isGitRepo = is_git_repo(folder);
    listing.entries = std::move(entries);
    return listing;
}

dom::DirectoryEntry create(const std::string& parent, const std::string& name) {
    text::require_no_nul(parent, "the path");
    text::require_no_nul(name, "the folder name");
    const auto trimmed = trim(name);
    // Without a slash and without "..", the joined target lies directly in the parent folder.
    if (trimmed.empty() || trimmed == "." || trimmed == ".." || trimmed.find('/') != std::string::npos)
        throw std::invalid_argument("\"" + trimmed + "\" is not a valid folder name");
    const auto home = os::canonical_or_throw(core::paths::home());
    const auto base = os::canonical_or_throw(resolve(parent, home));
    const auto target = base / trimmed;
    std::error_code ec;
    // Does not follow links, so a link that points nowhere also counts as existing.
    [[maybe_unused]] auto st = fs::symlink_status(target, ec);
    if (!ec)
        throw std::runtime_error(text_of(target) + " already exists");
    // Exclusive: a folder that appeared meanwhile is "already exists", not success.
    if (!fs::create_directory(target, ec)) {
        if (!ec)
            throw std::runtime_error(text_of(target) + " already exists");
        throw os::FsError(target, ec);
    }
    // A folder just created is empty, so it is no repository yet.
    return {trimmed, text_of(target), false};
}

} // namespace mgd::directories
