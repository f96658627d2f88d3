#pragma once
// A text the way refusals show it: in double quotes, with quote, backslash and control
// characters escaped (a newline as \n).

#include <string>
#include <string_view>

namespace mg_proto::json {

std::string quote_debug(std::string_view s);

} // namespace mg_proto::json
