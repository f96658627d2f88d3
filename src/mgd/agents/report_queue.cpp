#include "mgd/agents/report_queue.hpp"

namespace mgd::agents::report_queue {

void queue(app::App&, std::string_view, const std::vector<std::vector<std::string>>&, std::int64_t) {}

std::vector<Held> held(app::App&) { return {}; }

void deliver(app::App&, std::string_view) {}

} // namespace mgd::agents::report_queue
