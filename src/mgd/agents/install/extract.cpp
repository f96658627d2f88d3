/*
 * Turns a downloaded file into the contents of a folder, choosing the format from the URL and not
 * from the bytes. A plain file is copied under the command's name; an archive is streamed by
 * unpack() from a libarchive reader to a libarchive disk writer. Each entry has its path, declared
 * size, link and type checked before its header is written, and its data is counted against one
 * total for the whole archive. Nothing here removes what was written before a failure, so `dest`
 * should be a folder the caller can discard.
 */
#include "mgd/agents/install/extract.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "mgd/agents/install/redirects.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/updates/archive_handles.hpp"
#include "mgd/updates/archive_links.hpp"

namespace mgd::agents::install {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t read_block = 64 * 1024;

using updates::archive_handles::ReadFree;
using updates::archive_handles::WriteFree;

[[noreturn]] void fail_extract(std::string_view message) { throw std::runtime_error(std::string(message)); }

// Just the path decides the format, so a query after it has no say. Lowering is done for ASCII
// letters alone and does not depend on the locale.
std::string url_path(std::string_view url) {
    std::string path = url_part(url, CURLUPART_PATH);
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    return path;
}

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// The refusal texts of one archive format.
struct Texts {
    std::string_view unsafe_path;
    std::string_view link_escapes;
    std::string_view too_large;
};

// Tar has one text for a bad path and for too much data; zip has one for a bad path and for an
// escaping link.
constexpr Texts tar_texts{tar_unsafe, tar_escapes, tar_unsafe};
constexpr Texts zip_texts{zip_unsafe_path, zip_unsafe_path, zip_too_large};

// An entry's path with trailing "/" (a folder) taken off; "" for the folder itself.
std::string entry_path(const char* raw, const Texts& texts) {
    std::string name = raw ? raw : "";
    // Stops at one character, so "/" stays as it is and does not turn into the empty name of the
    // folder itself.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    // A backslash is an ordinary character in a POSIX file name, but here it refuses the entry.
    if (!registry::safe_relative(name) || name.find('\\') != std::string::npos)
        fail_extract(texts.unsafe_path);
    fs::path rel;
    for (auto part : updates::archive_links::components(name))
        rel /= std::string(part);
    return rel.string();
}

// `written` runs on across entries, so many small files meet the same limit as one big one. It is
// raised and tested before each block is written.
void copy_data(::archive* in, ::archive* out, std::uint64_t& written, const Texts& texts) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            return;
        // The library's codes fall as they get worse, so a warning passes and anything below it
        // throws.
        if (r < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(in, "reading the archive"));
        written += size;
        if (written > max_unpacked)
            fail_extract(texts.too_large);
        // The offset goes along with the block, so gaps in a sparse file stay gaps.
        if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(out, "unpacking the archive"));
    }
}

void unpack(const fs::path& file, const fs::path& dest, Kind kind) {
    const Texts& texts = kind == Kind::zip ? zip_texts : tar_texts;
    // Links resolved, so the secure-symlink check of each entry's path meets none of ours.
    const fs::path root = os::canonical_or_throw(dest);
    std::unique_ptr<::archive, ReadFree> in(archive_read_new());
    std::unique_ptr<::archive, WriteFree> out(archive_write_disk_new());
    if (!in || !out)
        throw std::runtime_error("out of memory");
    // Just the reader for the expected format is enabled, so that an archive of another format is
    // not unpacked under the wrong rules and texts. The seekable zip reader needs a file it can
    // move about in, which opening by name provides.
    if (kind == Kind::zip) {
        archive_read_support_format_zip_seekable(in.get());
    } else {
        if (kind == Kind::tar_gzip)
            archive_read_support_filter_gzip(in.get());
        else
            archive_read_support_filter_bzip2(in.get());
        archive_read_support_format_tar(in.get());
    }
    // The library's option against absolute paths is left out because each path is made absolute
    // below, under `root`. ARCHIVE_EXTRACT_PERM sets modes as given, without the umask.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(in.get(), file.c_str(), read_block) != ARCHIVE_OK)
        throw std::runtime_error(updates::archive_handles::error_text(in.get(), "opening " + file.string()));

    // Counts data as it is written. An entry's declared size is tested against it but not added:
    // with 2,000,000,000 bytes written, an entry declaring 200,000,000 is refused before its
    // header is written.
    std::uint64_t written = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(in.get(), "reading " + file.string()));
        auto type = archive_entry_filetype(entry);
        if (kind == Kind::zip && type == AE_IFLNK)
            fail_extract(zip_symlink);
        fs::path rel = entry_path(archive_entry_pathname(entry), texts);
        // An early refusal of what the archive itself says it will write.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0 &&
            written + static_cast<std::uint64_t>(archive_entry_size(entry)) > max_unpacked)
            fail_extract(texts.too_large);
        const char* hardlink = archive_entry_hardlink(entry);
        // A hard link names its target from the top of the archive, not from its own folder. It is
        // rewritten below `root` like the entry's path, as it would otherwise be looked up from
        // the process's working directory. This branch comes first, so a hard link is not held to
        // the type test.
        if (hardlink) {
            std::string target = entry_path(hardlink, texts);
            if (target.empty())
                fail_extract(texts.link_escapes);
            archive_entry_set_hardlink(entry, (root / target).c_str());
        } else if (type == AE_IFLNK) {
            // A symlink keeps its target as written and is therefore judged from the entry's
            // place: "bin/x" may point to "../lib/y", while "x" may not point to "../y".
            const char* target = archive_entry_symlink(entry);
            if (!updates::archive_links::target_inside(rel, target ? target : ""))
                fail_extract(texts.link_escapes);
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            fail_extract(texts.unsafe_path);
        }
        // Only a folder entry may stand for `dest`, which already exists; a file or link in its
        // place is refused.
        if (rel.empty()) {
            if (type == AE_IFDIR && !hardlink)
                continue; // "./": the folder itself
            fail_extract(texts.unsafe_path);
        }
        archive_entry_set_pathname(entry, (root / rel).c_str());
        // Octal 4755 becomes 0755.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN) {
            // The secure-symlink check refuses an entry below a link; anything else is I/O.
            std::string why = updates::archive_handles::error_text(out.get(), "unpacking " + rel.string());
            // The cause is told from the library's message. If its wording does not match, the
            // entry is still refused, with the library's text instead of ours.
            if (why.find("symlink") != std::string::npos || why.find("Path contains") != std::string::npos)
                fail_extract(texts.link_escapes);
            throw std::runtime_error(why);
        }
        if (archive_entry_size(entry) > 0)
            copy_data(in.get(), out.get(), written, texts);
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            throw std::runtime_error(updates::archive_handles::error_text(out.get(), "unpacking " + rel.string()));
    }
    // Closing does work the library puts off, such as final folder modes and times, so even a
    // warning fails here. Left to the handle's deleter, the result would go unseen.
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        throw std::runtime_error(updates::archive_handles::error_text(out.get(), "unpacking " + file.string()));
}

} // namespace

Kind kind_of(std::string_view url) {
    std::string path = url_path(url);
    // The shortest endings looked for have four characters.
    if (path.size() < 4)
        return Kind::plain;
    if (ends_with(path, ".zip"))
        return Kind::zip;
    if (ends_with(path, ".tar.gz") || ends_with(path, ".tgz"))
        return Kind::tar_gzip;
    if (ends_with(path, ".tar.bz2") || ends_with(path, ".tbz2"))
        return Kind::tar_bzip2;
    return Kind::plain;
}

void extract(const fs::path& archive_file, std::string_view url, const fs::path& dest, std::string_view cmd) {
    Kind kind = kind_of(url);
    std::error_code ec;
    // A path that exists but is no regular file sets no error code, so it is reported as missing.
    if (!fs::is_regular_file(archive_file, ec))
        throw os::FsError(archive_file, ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
    if (kind != Kind::plain) {
        unpack(archive_file, dest, kind);
        return;
    }
    // `cmd` must already be known to be relative, as install() checks, because joining an absolute
    // path would replace `dest`. It may have folders, as in "bin/tool", which are made first.
    // Execute permission is left to the caller.
    fs::path target = dest / std::string(cmd);
    fs::create_directories(target.parent_path(), ec);
    if (ec)
        throw os::FsError(target.parent_path(), ec);
    fs::copy_file(archive_file, target, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw os::FsError(target, ec);
}

} // namespace mgd::agents::install
