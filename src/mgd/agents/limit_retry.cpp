#include "mgd/agents/limit_retry.hpp"

namespace mgd::agents::limit_retry {

void clear(app::App&, std::string_view) {}

void record(app::App&, std::string_view, const std::vector<mg_proto::domain::PromptContent>&, std::int64_t, bool) {}

} // namespace mgd::agents::limit_retry
