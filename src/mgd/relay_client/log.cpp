#include "mgd/relay_client/log.hpp"

#include "mgd/logging.hpp"

namespace mgd::relay_client {

const std::shared_ptr<spdlog::logger>& log() {
    static const auto l = logging::get("mgd::relay_client");
    return l;
}

} // namespace mgd::relay_client
