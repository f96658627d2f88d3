#pragma once
// The host-wide settings document ("host" in the preferences table).

#include "mg_proto/domain/host_settings.hpp"

namespace mgd::app {
class App;
}

namespace mgd::app::host_settings {

// The stored settings, or the defaults while none are stored.
mg_proto::domain::HostSettings get(app::App& app);
// Refuses what HostSettings::refusal names; stores, then "hostSettingsChanged".
mg_proto::domain::HostSettings set(app::App& app, const mg_proto::domain::HostSettings& settings);

} // namespace mgd::app::host_settings
