/*
 * Resolves a requested path against a root folder, then lists the folder it names or reads a piece
 * of the file. Both go through resolve, which settles links and refuses what lands outside the
 * root; read then walks down again with open_beneath, so that the bytes come from the place that
 * was checked. Nothing is kept between calls, so the root is made canonical anew each time.
 * Failures leave as exceptions.
 */
#include "mgd/os/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "mgd/os/fs_error.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/text/client_text.hpp"
#include "mgd/text/text.hpp"

namespace mgd::os::files {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;

namespace {

#ifdef O_PATH
// These descriptors only serve as a starting point for openat, so a folder that may be searched
// but not read can still be crossed.
constexpr int path_only = O_PATH;
#else
constexpr int path_only = O_RDONLY;
#endif


std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

bool contains(const fs::path& root, const fs::path& inner) {
    auto r = root.begin();
    auto i = inner.begin();
    // Whole components are compared: "/srv/co" holds "/srv/co/a" and itself, but not "/srv/co2",
    // which a plain text prefix would let through.
    for (; r != root.end(); ++r, ++i) {
        if (r->empty() && std::next(r) == root.end())
            break; // a trailing separator of the root
        if (i == inner.end() || *r != *i)
            return false;
    }
    return true;
}

fs::path resolve(const std::string& root, const std::string& path) {
    text::require_no_nul(path, "the path");
    // Joining an absolute path drops the root, so such a path is taken as it stands and must pass
    // the same check.
    const auto canonical_root = os::canonical_or_throw(root);
    // Links are resolved here, so one that points out of the checkout is caught below.
    const auto target = os::canonical_or_throw(canonical_root / path);
    if (!contains(canonical_root, target))
        throw std::runtime_error(path + " is outside " + canonical_root.string());
    return target;
}

std::vector<dom::FileEntry> list(const std::string& root, const std::string& path) {
    const auto folder = resolve(root, path);
    const auto canonical_root = os::canonical_or_throw(root);
    const auto prefix = canonical_root.native();

    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        throw os::FsError(folder, ec);
    std::vector<dom::FileEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (it->path().filename() == ".git")
            continue;
        // The entry itself, not what a link points at.
        struct stat st{};
        if (::lstat(it->path().c_str(), &st) != 0)
            throw os::FsError(it->path(), std::error_code(errno, std::generic_category()));
        // A link to a folder counts as a non-folder here, and its size is the length of the link's
        // text.
        const bool is_dir = S_ISDIR(st.st_mode);
        const auto size = static_cast<std::uint64_t>(st.st_size);
        std::string full = it->path().native();
        std::string relative = full;
        // With the root "/srv/co", "/srv/co/src/a.c" becomes "src/a.c"; the root "/" already ends
        // in the separator, so nothing more is skipped.
        if (full.starts_with(prefix) && full.size() > prefix.size() && (prefix.ends_with('/') || full[prefix.size()] == '/'))
            relative = full.substr(prefix.size() + (prefix.ends_with('/') ? 0 : 1));
        entries.push_back({text::utf8_lossy(it->path().filename().native()), text::utf8_lossy(relative), is_dir, size});
    }
    // A failed step also ends the loop, and must not pass for a complete listing.
    if (ec)
        throw os::FsError(folder, ec);
    std::stable_sort(entries.begin(), entries.end(), [](const dom::FileEntry& a, const dom::FileEntry& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return lower(a.name) < lower(b.name);
    });
    return entries;
}

os::UniqueFd open_beneath(const fs::path& canonical_root, const fs::path& target) {
    // Reads errno, so it must run right after the failing call.
    auto failed = [&](const fs::path& at) { return os::FsError(at, std::error_code(errno, std::generic_category())); };
    os::UniqueFd dir(::open(canonical_root.c_str(), path_only | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        throw failed(canonical_root);
    const auto relative = target.lexically_relative(canonical_root);
    std::vector<fs::path> parts;
    for (const auto& part : relative)
        if (!part.empty() && part != ".")
            parts.push_back(part);
    // An O_PATH descriptor cannot be read from, so the root is opened once more through it.
    if (parts.empty()) {
        // The root itself.
        os::UniqueFd self(::openat(dir.get(), ".", O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!self)
            throw failed(target);
        return self;
    }
    fs::path at = canonical_root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        at /= parts[i];
        // O_NOFOLLOW does not stop "..", which is no link and would climb out of the root.
        if (parts[i] == "..")
            throw os::FsError(at, std::make_error_code(std::errc::permission_denied));
        // With O_PATH, O_NOFOLLOW alone would open the link itself; it is O_DIRECTORY that makes a
        // link in the middle of the path fail.
        const bool last = i + 1 == parts.size();
        // O_NONBLOCK: a FIFO put in place of the file must not hold the request forever.
        const int flags = last ? O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY
                               : path_only | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        os::UniqueFd next(::openat(dir.get(), parts[i].c_str(), flags));
        if (!next)
            throw failed(at);
        dir = std::move(next);
    }
    return dir;
}

mg_proto::messages::AttachmentChunk read(const std::string& root, const std::string& path, std::uint64_t offset,
                                          std::uint64_t length) {
    const auto file = resolve(root, path);
    // Opened once, from the checked root down, following no link: a component swapped for a
    // link after the check fails here instead of leading out of the checkout.
    const auto fd = open_beneath(os::canonical_or_throw(root), file);
    // Asked of the open descriptor, so type and size belong to the very file that is read.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw os::FsError(file, std::error_code(errno, std::generic_category()));
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error(path + " is not a regular file");
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // An offset past the end gives 0 instead of wrapping round: for 100 bytes, offset 90 leaves 10
    // and offset 200 an empty chunk.
    const std::uint64_t available = offset < size ? size - offset : 0;
    const auto want = static_cast<std::size_t>(std::min({length, mg_proto::messages::max_chunk_length, available}));
    std::vector<std::uint8_t> bytes(want);
    std::size_t done = 0;
    while (done < want) {
        ssize_t n = ::pread(fd.get(), bytes.data() + done, want - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw os::FsError(file, std::error_code(errno, std::generic_category()));
        if (n == 0)
            break; // shrank since the fstat
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return mg_proto::messages::make_chunk(bytes, offset, size);
}

} // namespace mgd::os::files
