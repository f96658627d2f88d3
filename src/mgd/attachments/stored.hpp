#pragma once
// Files the daemon itself keeps in the attachment store (inline media of agent updates, shared
// media): a fresh place under "attachments" and the record that names the file.

#include <cstdint>
#include <filesystem>
#include <string>

#include "mg_proto/domain/attachment.hpp"

namespace mgd::app {
class App;
}

namespace mgd::attachments {

// A new attachment id and its file, attachments/<id>; the folder exists, the file does not yet.
struct NewFile {
    std::string id;
    std::filesystem::path path;
};
NewFile new_file(app::App& app);

// Stores the record of a file written to `file.path`, `size` bytes long, created now.
mg_proto::domain::Attachment put_attachment(app::App& app, const NewFile& file, std::string name,
                                            std::string mime_type, std::uint64_t size);

} // namespace mgd::attachments
