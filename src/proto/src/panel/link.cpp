#include "mg_proto/panel/link.hpp"

namespace mg_proto::panel {

bool is_web_url(std::string_view text) noexcept { return text.starts_with("http://") || text.starts_with("https://"); }

} // namespace mg_proto::panel
