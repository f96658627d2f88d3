#pragma once
// Checks on the attachments a prompt refers to.

#include <string>
#include <vector>

#include "mg_proto/domain/prompt.hpp"

namespace mgd::app {
class App;
}

namespace mgd::attachments {

// The attachment an image or file part names; null for every other part.
const std::string* attachment_id(const mg_proto::domain::PromptContent& part);

// Every image and file part must name a stored attachment whose file is complete; throws the
// store's "no attachments with id {}" or "{name} is still uploading".
void ensure_uploaded(app::App& app, const std::vector<mg_proto::domain::PromptContent>& content);

} // namespace mgd::attachments
