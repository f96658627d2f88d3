#pragma once
// The module's one logger, shared by its sources.

#include <memory>

#include "mgd/logging/logging.hpp"

namespace mgd::agents::session {

inline const std::shared_ptr<spdlog::logger>& log() {
    static const auto l = logging::get("mgd::agents::session");
    return l;
}

} // namespace mgd::agents::session
