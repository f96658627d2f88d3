#pragma once
// A panel's menu entries as the views' context menus take them: {action, id, title, symbol,
// enabled, checked (toggles only), objectName, separatorBefore}. One form for every place that
// offers the panel menu.

#include <vector>

#include <QVariantList>

#include "MGKit/Panels/PanelMenu.hpp"

namespace mgdesktop {

QVariantList panelMenuItems(const std::vector<mgkit::PanelMenuEntry>& entries);

} // namespace mgdesktop
