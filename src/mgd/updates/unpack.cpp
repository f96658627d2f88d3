/*
 * Turns a downloaded gzip tar into a host folder and exchanges it for the one in use. Each entry's
 * path and link are checked, and the path is rebased onto the new folder, before libarchive writes
 * it; the finished tree must then look like a host. An exception leaves the partly filled folder
 * for the caller to remove. The swap works on two finished folders with renames and keeps the old
 * one beside the new.
 */
#include "mgd/updates/unpack.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "mgd/os/fs_error.hpp"
#include "mgd/updates/archive_handles.hpp"
#include "mgd/updates/archive_links.hpp"
#include "mgd/updates/state.hpp"

namespace mgd::updates {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t read_block = 32 * 1024;

using updates::archive_handles::ReadFree;
using updates::archive_handles::WriteFree;

std::string in_quotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A path inside the archive made relative to the folder: no leading "/", no "..". Empty for the
// folder itself. `entry` and `what` name it in the refusal.
fs::path inside_path(std::string_view entry, std::string_view path, std::string_view what) {
    if (!path.empty() && path.front() == '/')
        throw UnsafeEntry("refusing tarball entry " + in_quotes(entry) + ": " + std::string(what) + " is absolute");
    fs::path rel;
    for (auto part : updates::archive_links::components(path)) {
        if (part == "..")
            throw UnsafeEntry("refusing tarball entry " + in_quotes(entry) + ": " + std::string(what) +
                              " leaves the folder");
        rel /= std::string(part);
    }
    return rel;
}

// Takes rel as well as the target because a symlink is read from the folder holding it: from
// "bin/x", "../lib/y" stays inside while "../../y" leaves.
void check_link_target(std::string_view entry, const fs::path& rel, std::string_view target) {
    if (updates::archive_links::target_inside(rel, target))
        return;
    std::string why = target.empty() ? "is empty" : target.front() == '/' ? "is absolute" : "leaves the folder";
    throw UnsafeEntry("refusing tarball entry " + in_quotes(entry) + ": its link to " + in_quotes(target) + " " + why);
}

// Each block is written at the offset it was read with, so the holes of a sparse file stay in
// place. A warning lets the copy go on; worse codes throw.
void copy_data(archive* in, archive* out, std::string_view name) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            return;
        if (r < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(in, "reading " + in_quotes(name) + " from the tarball"));
        if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(out, "writing " + in_quotes(name)));
    }
}

bool is_regular(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

// The marker, "bin" and "bin/mgd" must be there themselves; a link in place of one of them fails
// the test.
bool holds_host(const fs::path& root) {
    std::error_code ec;
    if (!is_regular(root / host_marker) || fs::symlink_status(root / "bin", ec).type() != fs::file_type::directory)
        return false;
    auto mgd = fs::symlink_status(root / "bin" / "mgd", ec);
    return mgd.type() == fs::file_type::regular && (mgd.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

} // namespace

void unpack(const fs::path& tarball, const fs::path& destination) {
    // mkdir fails on an existing path, so the extraction can't mix with older files.
    if (::mkdir(destination.c_str(), 0777) != 0)
        throw os::FsError(destination, std::error_code(errno, std::generic_category()));
    // Links resolved, so the secure-symlink check of every entry's path sees no link of ours.
    const fs::path root = os::canonical_or_throw(destination);

    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    if (!in || !out)
        throw std::runtime_error("out of memory");
    archive_read_support_filter_gzip(in.get());
    archive_read_support_format_tar(in.get());
    // Without ARCHIVE_EXTRACT_PERM the process's umask still applies to the modes.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(in.get(), tarball.c_str(), read_block) != ARCHIVE_OK)
        throw std::runtime_error(updates::archive_handles::error_text(in.get(), "opening " + tarball.string()));

    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(in.get(), "reading " + tarball.string()));
        const char* raw = archive_entry_pathname(entry);
        std::string name = raw ? raw : "";
        fs::path rel = inside_path(name, name, "its path");
        auto type = archive_entry_filetype(entry);
        const char* hardlink = archive_entry_hardlink(entry);
        // A hard link's target counts from the top of the archive, not from the entry's folder. It
        // is rebased onto root; left relative, it would be looked up from the process's working
        // directory.
        if (hardlink) {
            fs::path target = inside_path(name, hardlink, "its link");
            if (target.empty())
                throw UnsafeEntry("refusing tarball entry " + in_quotes(name) + ": it links to the folder itself");
            archive_entry_set_hardlink(entry, (root / target).c_str());
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            // The symlink's text is stored unchanged, as it is relative to the link's place on
            // disk.
            check_link_target(name, rel, target ? target : "");
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            throw UnsafeEntry("refusing tarball entry " + in_quotes(name) + ": not a file, folder or link");
        }
        if (rel.empty()) {
            // "./" stands for the folder, which exists already.
            if (type == AE_IFDIR && !hardlink)
                continue;
            throw UnsafeEntry("refusing tarball entry " + in_quotes(name) + ": it has no name");
        }
        archive_entry_set_pathname(entry, (root / rel).c_str());
        // Keeps the nine rwx bits: 04755 becomes 0755.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(out.get(), "unpacking " + in_quotes(name)));
        if (archive_entry_size(entry) > 0)
            copy_data(in.get(), out.get(), name);
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(out.get(), "unpacking " + in_quotes(name)));
    }
    // Closing applies folder times and modes that libarchive held back until the contents were
    // written, so it can fail too; here even a warning counts.
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        throw std::runtime_error(updates::archive_handles::error_text(out.get(), "unpacking " + tarball.string()));
    if (!holds_host(root))
        throw std::runtime_error("The tarball holds no host");
}

// The += extends the last name instead of adding a component: "/opt/host" gives
// "/opt/host.previous". A trailing slash would put the new name inside the host folder, so host
// must come without one.
fs::path previous_folder(const fs::path& host) {
    auto p = host;
    p += ".previous";
    return p;
}

void swap_in(const fs::path& host, const fs::path& unpacked) {
    auto previous = previous_folder(host);
    std::error_code ec;
    // Whatever isn't surely absent goes to remove_all, a dangling link included, since a folder
    // can't be renamed onto a non-empty one.
    if (fs::symlink_status(previous, ec).type() != fs::file_type::not_found) {
        fs::remove_all(previous, ec);
        if (ec)
            throw os::FsError(previous, ec);
    }
    // From here until the second rename nothing exists at the host path. Both renames need one
    // filesystem, so unpacked must lie on the host's.
    fs::rename(host, previous, ec);
    if (ec)
        throw os::FsError(host, ec);
    fs::rename(unpacked, host, ec);
    if (!ec)
        return;
    auto failure = os::FsError(unpacked, ec);
    std::error_code back;
    fs::rename(previous, host, back);
    // When the way back fails too, this error replaces the first one, and the old host stays under
    // its ".previous" name.
    if (back)
        throw os::FsError(previous, back);
    throw failure;
}

} // namespace mgd::updates
