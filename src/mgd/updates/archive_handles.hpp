#pragma once
// Owners of libarchive handles and the text of a handle's last error, shared by the updater and
// the agent installer.

#include <archive.h>

#include <memory>
#include <string>

namespace mgd::updates::archive_handles {

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// "<what>: <libarchive's message>".
inline std::string error_text(archive* a, const std::string& what) {
    const char* text = archive_error_string(a);
    return what + ": " + (text ? text : "unknown archive error");
}

} // namespace mgd::updates::archive_handles
