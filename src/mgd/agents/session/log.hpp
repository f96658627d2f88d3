#pragma once
// The module's one logger, shared by its sources.

#include <memory>

namespace spdlog {
class logger;
}

namespace mgd::agents::session {

const std::shared_ptr<spdlog::logger>& log();

} // namespace mgd::agents::session
