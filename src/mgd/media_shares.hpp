#pragma once
// Image and video files that already lie on the host, put into a chat as if its agent had sent
// them: each file is checked, copied into the attachment store and named in the chat's journal
// by its attachment id, so the journal never holds the bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/journal.hpp"
#include "mg_proto/json.hpp"
#include "mgd/unique_fd.hpp"

namespace mgd::app {
class App;
}

namespace mgd::media_shares {

inline constexpr std::uint64_t max_bytes = 1ull << 30;
inline constexpr std::uint64_t max_megabytes = max_bytes >> 20;

// A file that passed the checks, kept open: what gets copied is the file that was checked, even
// when its path is replaced meanwhile.
struct Checked {
    std::string path; // as given
    std::string mime_type;
    std::uint64_t size = 0; // at the check; no more than this is copied
    UniqueFd file;
};

// Refuses a path that holds a NUL byte and, naming the path as given: a relative path ("{} is not
// an absolute path"), a name whose type is neither image/ nor video/ ("{} is not an image or
// video"), a path that cannot be opened ("cannot read {}: {}"), anything but a regular file, a
// link included ("{} is not a regular file"), and more than 1 GiB ("{} is larger than the 1024 MB
// limit for shared media").
Checked checked(const std::string& path);

// Blocking: copies each file into the attachment store as attachments/<id>, named by the
// source's last path component, and records it; the records in the order given. The first
// failure ends it; copies recorded before it stay.
std::vector<mg_proto::domain::Attachment> share(app::App& app, std::vector<Checked>& files);

// {"type": "text", "text": "\n\n" caption "\n\n"}.
mg_proto::json::Value caption_block(const std::string& caption);
// An image block for an image/ type, else a resource block whose uri is the stored copy; both
// with empty data and the attachment's id, as inline media of agent updates are kept.
mg_proto::json::Value media_block(const mg_proto::domain::Attachment& attachment);
// The agent message chunk that puts the block into the journal.
mg_proto::domain::JournalBody update(mg_proto::json::Value block);

} // namespace mgd::media_shares
