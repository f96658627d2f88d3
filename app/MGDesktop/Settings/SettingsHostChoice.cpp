/*
 * Keeps the last requested host id in a child object of the app model, so it can be read later as
 * well as signalled.
 */
#include "MGDesktop/Settings/SettingsHostChoice.hpp"

namespace mgdesktop {

SettingsHostChoice& SettingsHostChoice::of(QObject& appModel) {
    if (auto* held = appModel.findChild<SettingsHostChoice*>(QString(), Qt::FindDirectChildrenOnly)) return *held;
    // The app model becomes the parent, so it deletes this object and the next call finds it
    // again.
    return *new SettingsHostChoice(&appModel);
}

void SettingsHostChoice::choose(const std::string& hostId) {
    // Stored before the signal, because listeners read hostId() in response. Repeated ids signal
    // too, so a host asked for again replaces one picked in the pane since.
    hostId_ = hostId;
    emit chosen();
}

} // namespace mgdesktop
