#pragma once
// Uploaded attachments: the record and its empty file, the frames that fill it, reads, removal,
// and the move of a schedule upload into the chat whose prompt names it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/messages/attachment_chunk.hpp"

namespace mgd::app {
class App;
}

namespace mgd::attachments {

// The last path component of a client's file name; "", ".", "..", a name ending in "/" or one
// holding NUL fail with "invalid file name \"…\"".
std::string upload_name(std::string_view name);

// uploads/<chat>/<id>-<name> with a chat, schedule-uploads/<id>-<name> without; the file is
// created empty (0666 before the umask) and the record stored.
mg_proto::domain::Attachment create_upload(app::App& app, const std::optional<std::string>& session_id,
                                           std::string_view name, std::string mime_type, std::uint64_t size,
                                           std::optional<mg_proto::domain::MediaSize> video_size);

// Appends one data frame at `offset`, which must be the file's current length; blocking, so the
// caller runs it off the event loop. Writes to one attachment are serialized. Returns the new
// length; fails with "{name} has {n} bytes, not {offset}" or "{name} is larger than {size} bytes".
std::uint64_t write_upload(app::App& app, std::string_view attachment_id, std::uint64_t offset,
                           std::span<const std::uint8_t> payload);

// Bytes the host holds so far.
std::uint64_t received(app::App& app, std::string_view attachment_id);

// At most `length` bytes from `offset` (and never more than one chunk's cap).
mg_proto::messages::AttachmentChunk read_chunk(app::App& app, std::string_view attachment_id,
                                               std::uint64_t offset, std::uint64_t length);

// Removes the file, then the record. A file that is already gone counts as removed.
void remove(app::App& app, std::string_view attachment_id);

// Moves every image or file part's schedule upload into the chat's uploads folder.
void adopt(app::App& app, const std::vector<mg_proto::domain::PromptContent>& content, std::string_view session_id);

// A copy of an attachment for a chat (a scheduled run's own copy), under a new id.
mg_proto::domain::Attachment copy_to_session(app::App& app, std::string_view attachment_id,
                                             std::string_view session_id);

// True when `path` lies inside `folder`, compared component by component.
bool lies_inside(const std::string& path, const std::filesystem::path& folder);

} // namespace mgd::attachments
