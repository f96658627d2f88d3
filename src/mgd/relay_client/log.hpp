#pragma once
// The module's one logger, shared by its sources.

#include <memory>

namespace spdlog {
class logger;
}

namespace mgd::relay_client {

const std::shared_ptr<spdlog::logger>& log();

} // namespace mgd::relay_client
