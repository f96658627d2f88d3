#pragma once
// Names as clients send them: trimmed of white space before they are stored.

#include <string>
#include <string_view>

namespace mgd::projects {

// Without Unicode white space (line ends included) at either end.
std::string trim_space(std::string_view text);

} // namespace mgd::projects
