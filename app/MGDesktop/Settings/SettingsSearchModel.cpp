/*
 * Turns the typed query into a list of maps for QML and passes a picked setting on to the app
 * model.
 */
#include "MGDesktop/Settings/SettingsSearchModel.hpp"

#include <QVariantMap>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Settings/MacSetting.hpp"

namespace mgdesktop {

// Computed afresh on each read; a blank query gives an empty list.
QVariantList SettingsSearchModel::results() const {
    QVariantList out;
    for (const auto& s : MacSetting::matching(query_))
        out << QVariantMap{{"id", s.id()}, {"title", s.title()}, {"location", s.location()}, {"symbol", s.symbol()}};
    return out;
}

void SettingsSearchModel::open(const QString& settingId) {
    if (!app_) return;
    app_->openSetting(settingId);
    // Clearing comes last, as it signals a change that empties the results. Without an app the
    // query is kept.
    setQuery({});
}

} // namespace mgdesktop
