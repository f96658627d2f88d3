#pragma once
// Checks of a client's text that becomes a path or a process argument.

#include <string_view>

namespace mgd::text {

// The system would cut the text at a NUL byte and act on another file or argument, so one is
// refused. Throws std::invalid_argument "{what} holds a NUL byte".
void require_no_nul(std::string_view value, std::string_view what);

} // namespace mgd::text
