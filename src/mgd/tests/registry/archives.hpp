/*
 * Builds archives in memory and the catalogue text that offers them for installation. A test
 * passes a list of entries to make_archive, may hash the returned bytes with sha256_hex, and gives
 * that digest to binary_agent as ready-made JSON text. The agent object that comes back belongs
 * inside a catalogue's "agents" array. Paths, links and modes go to libarchive as the test gave
 * them, with no check here.
 */
#pragma once
// Archives the installer's tests build with libarchive: any entry path, links, modes and sizes,
// including the hostile ones a real tool would not write.

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mgd/agents/registry/files.hpp"
#include "mgd/updates/download.hpp"

namespace mgd::registry_testing {

// One archive member. The defaults describe an executable regular file, so {"bin/agent", script}
// is enough for a program; `data` is written for files only and `link` is read for the two link
// types only.
struct Entry {
    enum Type { file, folder, symlink, hardlink };
    Entry(std::string p, std::string d = "", unsigned m = 0755, Type t = file, std::string l = "")
        : path(std::move(p)), data(std::move(d)), mode(m), type(t), link(std::move(l)) {}
    std::string path;
    std::string data;
    unsigned mode;
    Type type;
    std::string link; // symlink or hardlink target
};

enum class Format { tar_gzip, tar_bzip2, zip };

inline std::string make_archive(Format format, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    if (format == Format::zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        if (format == Format::tar_gzip)
            archive_write_add_filter_gzip(a);
        else
            archive_write_add_filter_bzip2(a);
    }
    // The archive must fit in this fixed buffer, since libarchive does not grow it. `used`
    // receives the number of bytes written so far.
    std::vector<char> buffer(64 * 1024 * 1024);
    size_t used = 0;
    if (archive_write_open_memory(a, buffer.data(), buffer.size(), &used) != ARCHIVE_OK)
        throw std::runtime_error("archive_write_open_memory failed");
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, e.mode);
        switch (e.type) {
        case Entry::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size has to be known before the header is written, because a tar header precedes
            // its data.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
            break;
        case Entry::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case Entry::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.link.c_str());
            break;
        case Entry::hardlink:
            // A hard link is stored as a regular file that names its target and carries no data of
            // its own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.link.c_str());
            break;
        }
        // A mere warning throws too, so a test never goes on with an entry that libarchive had to
        // alter.
        if (archive_write_header(a, entry) != ARCHIVE_OK)
            throw std::runtime_error(std::string("archive_write_header: ") + archive_error_string(a));
        if (e.type == Entry::file && !e.data.empty())
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the compressor, so `used` is final only
    // after this call.
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

inline std::string sha256_hex(std::string_view data) {
    mgd::updates::Sha256 digest;
    digest.update(data);
    return digest.hex();
}

// A catalogue agent (the inside of the "agents" array) with a binary for this host.
inline std::string binary_agent(std::string_view id, std::string_view version, std::string_view archive_url,
                                std::string_view cmd, std::string_view sha256_member) {
    // `sha256_member` is pasted in right after the value of "cmd", so it must be empty or start
    // with a comma; it may carry further members such as "args". Nothing is escaped, so the
    // arguments must already be valid inside JSON strings.
    return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(id) + R"( agent","version":")" +
           std::string(version) + R"(","description":"A test agent","authors":["t"],"distribution":{"binary":{")" +
           std::string(mgd::agents::registry::platform()) + R"(":{"archive":")" + std::string(archive_url) +
           R"(","cmd":")" + std::string(cmd) + R"(")" + std::string(sha256_member) + "}}}}";
}

// What the archived agents run.
inline const std::string agent_script = "#!/bin/sh\necho agent\n";

} // namespace mgd::registry_testing
