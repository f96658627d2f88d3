#pragma once
// Named keys an agent presses in a terminal, as the bytes a keyboard would send.

#include <string>
#include <string_view>

namespace mgd::terminals::terminal_keys {

// The bytes of one key; `application_cursor` is the screen's DECCKM mode. Names are compared
// in ASCII lower case with "+" read as "-". Unknown names throw std::invalid_argument.
std::string bytes(std::string_view name, bool application_cursor);

} // namespace mgd::terminals::terminal_keys
