/*
 * Reads and replaces the one host settings document in the preferences table; reading falls back
 * to the defaults without storing them, and a replacement is announced once stored.
 */
#include "mgd/app/host_settings.hpp"

#include <stdexcept>

#include "mgd/app/app.hpp"

namespace mgd::app::host_settings {

namespace dom = mg_proto::domain;

dom::HostSettings get(app::App& app) {
    auto stored = app.store.get<dom::HostSettings>(store::Table::Preferences, dom::host_settings_document);
    return stored ? *stored : dom::HostSettings::defaults();
}

dom::HostSettings set(app::App& app, const dom::HostSettings& settings) {
    // Checked first, so refused settings are neither stored nor announced.
    if (auto why = settings.refusal())
        throw std::invalid_argument(*why);
    app.store.put(store::Table::Preferences, dom::host_settings_document, settings);
    app.emit(core::events::make("hostSettingsChanged", settings));
    return settings;
}

} // namespace mgd::app::host_settings
