#pragma once
// The MIME type of a file by its extension, for web panels and shared media.

#include <string_view>

namespace mgd::text::mime_types {

// The type for the extension of the name's last component (compared in lower case);
// "application/octet-stream" without an extension or for one that is not known.
std::string_view of(std::string_view name);

} // namespace mgd::text::mime_types
