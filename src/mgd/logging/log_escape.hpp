#pragma once
// Log lines hold text from outside (client names, paths, branch names, errors quoting them); the
// log sink escapes every message, so none of it can start a line of its own.

#include <string>
#include <string_view>

namespace mgd::logging {

// `text` with every control character written as an escape ("\n", "\x1b", "\u0085").
std::string escape(std::string_view text);

} // namespace mgd::logging
