/*
 * Stops a prompt from going on while a file it names is incomplete, by comparing each file's
 * length on disk with the size in its record.
 */
#include "mgd/attachments/uploads.hpp"

#include <filesystem>
#include <stdexcept>

#include "mg_proto/domain/attachment.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/fs_error.hpp"

namespace mgd::attachments {

namespace dom = mg_proto::domain;

// The pointer leads into `part` itself, so it is valid only as long as that part lives unchanged.
const std::string* attachment_id(const dom::PromptContent& part) {
    if (const auto* image = std::get_if<dom::prompt::Image>(&part))
        return &image->attachmentId;
    if (const auto* file = std::get_if<dom::prompt::File>(&part))
        return &file->attachmentId;
    return nullptr;
}

void ensure_uploaded(app::App& app, const std::vector<dom::PromptContent>& content) {
    for (const auto& part : content) {
        const std::string* id = attachment_id(part);
        if (!id)
            continue;
        auto attachment = app.store.require<dom::Attachment>(store::Table::Attachments, *id);
        std::error_code ec;
        auto length = std::filesystem::file_size(attachment.path, ec);
        // A file that is gone is not uploading: the file system says what happened.
        if (ec)
            throw os::FsError(attachment.path, ec);
        // Any difference counts, a longer file too. A record of size 0 is complete as soon as its
        // empty file exists.
        if (length != attachment.size)
            throw std::runtime_error(attachment.name + " is still uploading");
    }
}

} // namespace mgd::attachments
