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

namespace mgd::app {
class App;
}

namespace mgd::attachments::media_shares {

inline constexpr std::uint64_t max_bytes = 1ull << 30;
inline constexpr std::uint64_t max_megabytes = max_bytes >> 20;

// At most this many paths in one request: each is checked before anything is copied.
inline constexpr std::size_t max_paths = 256;

// A file that passed the checks. No descriptor is kept: the copy opens and checks it again, so a
// request holds one open file at a time however many paths it names.
struct Checked {
    std::string path; // as given
    std::string mime_type;
    std::uint64_t size = 0; // at the check; no more than this is copied
    // The file that was checked: a path that names another one by the copy is refused.
    std::uint64_t device = 0, inode = 0;
};

// Refuses a path that holds a NUL byte and, naming the path as given: a relative path ("{} is not
// an absolute path"), a name whose type is neither image/ nor video/ ("{} is not an image or
// video"), a path that cannot be opened ("cannot read {}: {}"), anything but a regular file, a
// link included ("{} is not a regular file"), and more than 1 GiB ("{} is larger than the 1024 MB
// limit for shared media").
Checked checked(const std::string& path);
// checked() of every path, in order; more than max_paths are refused at once.
std::vector<Checked> checked_all(const std::vector<std::string>& paths);

// Blocking: copies each file into the attachment store as attachments/<id>, named by the
// source's last path component, and records it; the records in the order given. Each file is
// opened and checked again right before its copy, and closed after it; one that is no longer the
// file checked is refused ("{} changed since it was checked"). The first failure ends it; copies
// recorded before it stay.
std::vector<mg_proto::domain::Attachment> share(app::App& app, const std::vector<Checked>& files);

// {"type": "text", "text": "\n\n" caption "\n\n"}.
mg_proto::json::Value caption_block(const std::string& caption);
// An image block for an image/ type, else a resource block whose uri is the stored copy; both
// with empty data and the attachment's id, as inline media of agent updates are kept.
mg_proto::json::Value media_block(const mg_proto::domain::Attachment& attachment);
// The agent message chunk that puts the block into the journal.
mg_proto::domain::JournalBody update(mg_proto::json::Value block);

} // namespace mgd::attachments::media_shares
