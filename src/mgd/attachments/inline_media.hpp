#pragma once
// Images and videos that an agent returns inline in its updates, kept as attachments so that the
// journal holds a reference instead of the data.

#include "mg_proto/json.hpp"

namespace mgd::app {
class App;
}

namespace mgd::attachments {

// Walks the value in document order. An object of type "image" with non-empty base64 "data", or
// one whose "mimeType" is image/... or video/... with a non-empty base64 "blob", has the data
// stored as attachments/<id> with its record; the data becomes "" and "attachmentId" names the
// attachment. Throws on bad base64 or a failed write; what was stored before stays rewritten.
void extract_inline_media(app::App& app, mg_proto::json::Value& value);

} // namespace mgd::attachments
