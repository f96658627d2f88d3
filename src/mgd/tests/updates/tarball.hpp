#pragma once
// Release tarballs made by the tests with libarchive (gzip, pax), and the manifest naming one.

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mg_proto/domain/update.hpp"
#include "mg_proto/json.hpp"
#include "mgd/updates/download.hpp"

namespace mgd::updates_testing {

// This machine's key in a release manifest.
inline const std::string platform(mg_proto::domain::release_platform_key());

struct Entry {
    enum class Kind { File, Folder, Symlink, Hardlink, CharDevice };
    std::string path;
    Kind kind = Kind::File;
    std::string content; // a file's bytes, a link's target
    int mode = 0644;
};

inline Entry file(std::string path, std::string content, int mode = 0644) {
    return Entry{std::move(path), Entry::Kind::File, std::move(content), mode};
}
inline Entry folder(std::string path) { return Entry{std::move(path), Entry::Kind::Folder, "", 0755}; }
inline Entry symlink(std::string path, std::string target) {
    return Entry{std::move(path), Entry::Kind::Symlink, std::move(target), 0777};
}
inline Entry hardlink(std::string path, std::string target) {
    return Entry{std::move(path), Entry::Kind::Hardlink, std::move(target), 0644};
}

// The daemon a test release carries: a shell script that names its version.
inline const std::string release_script = "#!/bin/sh\necho mgd 99.0\n";

// The smallest complete host: marker, "bin/", "bin/mgd".
inline std::vector<Entry> host_entries() {
    return {file("mossygecko-host", ""), folder("bin"), file("bin/mgd", release_script, 0755)};
}

inline std::string make_tarball(const std::vector<Entry>& entries) {
    std::string out;
    std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
    archive_write_add_filter_gzip(a.get());
    archive_write_set_format_pax_restricted(a.get());
    archive_write_set_bytes_in_last_block(a.get(), 1);
    auto write = [](archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
    };
    if (archive_write_open(a.get(), &out, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a.get()));
    for (const auto& e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.path.c_str());
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        switch (e.kind) {
        case Entry::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
            break;
        case Entry::Kind::Folder: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
        case Entry::Kind::Symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.content.c_str());
            break;
        case Entry::Kind::Hardlink:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), e.content.c_str());
            break;
        case Entry::Kind::CharDevice:
            archive_entry_set_filetype(entry.get(), AE_IFCHR);
            archive_entry_set_rdev(entry.get(), makedev(1, 3));
            break;
        }
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
            throw std::runtime_error(std::string("tarball entry ") + e.path + ": " + archive_error_string(a.get()));
        if (e.kind == Entry::Kind::File && !e.content.empty())
            archive_write_data(a.get(), e.content.data(), e.content.size());
    }
    archive_write_close(a.get());
    return out;
}

inline std::string sha256_of(const std::string& bytes) {
    updates::Sha256 digest;
    digest.update(bytes);
    return digest.hex();
}

// A manifest offering `version` with one release file for `platform`.
inline std::string manifest(const std::string& version, const std::string& platform,
                            const mg_proto::domain::HostReleaseFile& file) {
    mg_proto::domain::HostReleaseManifest m{version, "2030-01-01T00:00:00Z", {{platform, file}}};
    return mg_proto::json::to_text(m);
}

} // namespace mgd::updates_testing
