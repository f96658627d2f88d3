#pragma once
// How an attachment of a prompt reaches the agent: ACP content blocks.

#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mgd::app {
class App;
}

namespace mgd::attachments {

// Files up to this size of the common image types are inlined as image blocks.
inline constexpr std::uint64_t inline_image_limit = 3'750'000;

// A file:// URI for an absolute path, every byte but unreserved ones and "/" percent-encoded,
// so names with blanks, "#", "?" or "%" open.
std::string file_uri(std::string_view path);

// An image block (base64 data) for a small png, jpeg, gif or webp image, then always a
// "resource_link" to the file. Throws the store's "no attachments with id …" or the read error.
std::vector<mg_proto::json::Value> prompt_blocks(app::App& app, std::string_view attachment_id);

} // namespace mgd::attachments
