/*
 * Lists folders and reads file chunks inside a checkout on behalf of callers that pass a root and
 * a path. Both list() and read() go through resolve(), which canonicalises the two and refuses a
 * target outside the root. File system errors are rethrown as FsError with the path concerned.
 */
#include "mgd/files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "mgd/fs_error.hpp"
#include "mgd/text.hpp"

namespace mgd::files {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;

namespace {


// Changes ASCII letters only, so the sort order does not depend on the locale and bytes of
// multi-byte characters stay intact.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// Compares whole components, so /a/bc is not inside /a/b, while a folder does contain itself. The
// test is purely textual: ".." and links must be resolved beforehand, as resolve() does.
bool contains(const fs::path& root, const fs::path& inner) {
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i) {
        if (r->empty() && std::next(r) == root.end())
            break; // a trailing separator of the root
        if (i == inner.end() || *r != *i)
            return false;
    }
    return true;
}

fs::path resolve(const std::string& root, const std::string& path) {
    const auto canonical_root = canonical_or_throw(root);
    // Links are resolved here, so one that points out of the checkout is caught below.
    const auto target = canonical_or_throw(canonical_root / path);
    // Joining an absolute path discards the root on its left, so this check also covers absolute
    // paths; one that lies inside the checkout is accepted.
    if (!contains(canonical_root, target))
        throw std::runtime_error(path + " is outside " + canonical_root.string());
    return target;
}

std::vector<dom::FileEntry> list(const std::string& root, const std::string& path) {
    const auto folder = resolve(root, path);
    const auto canonical_root = canonical_or_throw(root);
    const auto prefix = canonical_root.native();

    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw FsError(folder, ec);
    std::vector<dom::FileEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (it->path().filename() == ".git")
            continue;
        // The entry itself, not what a link points at.
        struct stat st{};
        if (::lstat(it->path().c_str(), &st) != 0)
            throw FsError(it->path(), std::error_code(errno, std::generic_category()));
        // Because of lstat, a link to a folder is listed as a non-directory, and its size is that
        // of the link itself.
        const bool is_dir = S_ISDIR(st.st_mode);
        const auto size = static_cast<std::uint64_t>(st.st_size);
        std::string full = it->path().native();
        std::string relative = full;
        // For root /srv/p, "/srv/p/src/a" becomes "src/a": 6 characters plus the separator are
        // cut. A root of "/" already ends in the separator, so only that one character goes.
        if (full.starts_with(prefix) && full.size() > prefix.size() && (prefix.ends_with('/') || full[prefix.size()] == '/'))
            relative = full.substr(prefix.size() + (prefix.ends_with('/') ? 0 : 1));
        entries.push_back({text::utf8_lossy(it->path().filename().native()), text::utf8_lossy(relative), is_dir, size});
    }
    if (ec)
        throw FsError(folder, ec);
    // Folders come first, then names without regard to ASCII case; names that differ only in case
    // keep the order in which the directory returned them.
    std::stable_sort(entries.begin(), entries.end(), [](const dom::FileEntry& a, const dom::FileEntry& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return lower(a.name) < lower(b.name);
    });
    return entries;
}

mg_proto::messages::AttachmentChunk read(const std::string& root, const std::string& path, std::uint64_t offset,
                                          std::uint64_t length) {
    const auto file = resolve(root, path);
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec)
        throw FsError(file, ec);
    // Only file system errors are converted to FsError; other exceptions pass through unchanged.
    try {
        return mg_proto::messages::read_chunk(file, offset, length, size);
    } catch (const fs::filesystem_error& e) {
        throw FsError(file, e.code());
    }
}

} // namespace mgd::files
