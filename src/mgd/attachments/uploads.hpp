#pragma once
// Checks on the attachments a prompt refers to.

#include <vector>

#include "mg_proto/domain/prompt.hpp"

namespace mgd::app {
class App;
}

namespace mgd::attachments {

// Every image and file part must name a stored attachment whose file is complete; throws the
// store's "no attachments with id {}" or "{name} is still uploading".
void ensure_uploaded(app::App& app, const std::vector<mg_proto::domain::PromptContent>& content);

} // namespace mgd::attachments
