#pragma once
// The module's one logger, shared by its sources.

#include <memory>

#include "mgd/logging/logging.hpp"

namespace mgd::relay_client {

inline const std::shared_ptr<spdlog::logger>& log() {
    static const auto l = logging::get("mgd::relay_client");
    return l;
}

} // namespace mgd::relay_client
