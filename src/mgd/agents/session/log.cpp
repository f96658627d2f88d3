/*
 * Fetches the logger on the first call and reuses it afterwards.
 */
#include "mgd/agents/session/log.hpp"

#include "mgd/logging.hpp"

namespace mgd::agents::session {

const std::shared_ptr<spdlog::logger>& log() {
    static const auto l = logging::get("mgd::agents::session");
    return l;
}

} // namespace mgd::agents::session
