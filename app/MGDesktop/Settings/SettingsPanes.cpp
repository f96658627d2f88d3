/*
 * Defines the settings panes in one static list and looks them up by id, either as an entry or as
 * a tab position.
 */
#include "MGDesktop/Settings/SettingsPanes.hpp"

namespace mgdesktop {

// The ids must stay equal to what MacSetting::pane() derives, such as "hosts" from "Settings ›
// Hosts".
const std::vector<SettingsPaneInfo>& settingsPanes() {
    static const std::vector<SettingsPaneInfo> panes{
        {QStringLiteral("hosts"), QStringLiteral("Hosts"), QStringLiteral("server.rack"), QSize(760, 520)},
        {QStringLiteral("chats"), QStringLiteral("Chats"), QStringLiteral("archivebox"), QSize(560, 420)},
        {QStringLiteral("permissions"), QStringLiteral("Permissions"), QStringLiteral("lock.shield"), QSize(560, 420)},
        {QStringLiteral("updates"), QStringLiteral("Updates"), QStringLiteral("arrow.down.circle"), QSize(560, 420)},
    };
    return panes;
}

// The pointer refers into the static list, so callers do not own it. Ids are compared with case.
const SettingsPaneInfo* settingsPaneInfo(const QString& id) {
    for (const auto& p : settingsPanes())
        if (p.id == id) return &p;
    return nullptr;
}

// Positions count from 0 in list order, so "updates" gives 3.
int settingsPaneIndex(const QString& id) {
    const auto& panes = settingsPanes();
    for (std::size_t i = 0; i < panes.size(); ++i)
        if (panes[i].id == id) return int(i);
    return -1;
}

} // namespace mgdesktop
