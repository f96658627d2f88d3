#pragma once
// The module's one logger, shared by its sources.

#include <memory>

#include "mgd/logging/logging.hpp"

namespace mgd::schedules {

inline const std::shared_ptr<spdlog::logger>& log() {
    static const auto l = logging::get("mgd::schedules");
    return l;
}

} // namespace mgd::schedules
