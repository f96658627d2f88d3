#include "mgd/app/host_settings.hpp"

#include <stdexcept>
#include <string>

#include "mgd/app/app.hpp"

namespace mgd::app::host_settings {

namespace dom = mg_proto::domain;

dom::HostSettings get(app::App& app) {
    auto stored = app.store.get<dom::HostSettings>(store::Table::Preferences, dom::host_settings_document);
    return stored ? *stored : dom::HostSettings::defaults();
}

dom::HostSettings set(app::App& app, const dom::HostSettings& settings) {
    if (auto why = settings.refusal())
        throw std::invalid_argument(*why);
    // The sleep planner adds it to times; past this it would overflow or turn negative.
    if (settings.sleepAfterSecs > max_sleep_after_secs)
        throw std::invalid_argument("sleepAfterSecs must be at most " + std::to_string(max_sleep_after_secs) +
                                    " (30 days), not " + std::to_string(settings.sleepAfterSecs));
    app.store.put(store::Table::Preferences, dom::host_settings_document, settings);
    app.emit(core::events::make("hostSettingsChanged", settings));
    return settings;
}

} // namespace mgd::app::host_settings
