#pragma once
// The host-wide settings document ("host" in the preferences table).

#include <cstdint>

#include "mg_proto/domain/host_settings.hpp"

namespace mgd::app {
class App;
}

namespace mgd::app::host_settings {

// The longest idle time before an agent sleeps: 30 days.
inline constexpr std::uint64_t max_sleep_after_secs = 30ull * 24 * 3600;

// The stored settings, or the defaults while none are stored.
mg_proto::domain::HostSettings get(app::App& app);
// Refuses what HostSettings::refusal names and an idle time past the bound; stores, then
// "hostSettingsChanged".
mg_proto::domain::HostSettings set(app::App& app, const mg_proto::domain::HostSettings& settings);

} // namespace mgd::app::host_settings
