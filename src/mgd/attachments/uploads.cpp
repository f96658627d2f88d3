#include "mgd/attachments/uploads.hpp"

#include <filesystem>
#include <stdexcept>

#include "mg_proto/domain/attachment.hpp"
#include "mgd/app/app.hpp"

namespace mgd::attachments {

namespace dom = mg_proto::domain;

void ensure_uploaded(app::App& app, const std::vector<dom::PromptContent>& content) {
    for (const auto& part : content) {
        const std::string* id = nullptr;
        if (const auto* image = std::get_if<dom::prompt::Image>(&part))
            id = &image->attachmentId;
        else if (const auto* file = std::get_if<dom::prompt::File>(&part))
            id = &file->attachmentId;
        if (!id)
            continue;
        auto attachment = app.store.require<dom::Attachment>(store::Table::Attachments, *id);
        std::error_code ec;
        auto length = std::filesystem::file_size(attachment.path, ec);
        if (ec || length != attachment.size)
            throw std::runtime_error(attachment.name + " is still uploading");
    }
}

} // namespace mgd::attachments
