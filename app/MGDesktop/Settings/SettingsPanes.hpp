#pragma once
// The panes of the settings window, in tab order, with their labels and the fixed size the
// window takes while each shows.

#include <vector>

#include <QSize>
#include <QString>

namespace mgdesktop {

struct SettingsPaneInfo {
    QString id;
    QString title;
    QString symbol;
    QSize size;
};

const std::vector<SettingsPaneInfo>& settingsPanes();
// The pane of that id; null for none.
const SettingsPaneInfo* settingsPaneInfo(const QString& id);
// Its place among the tabs; -1 for no pane.
int settingsPaneIndex(const QString& id);

} // namespace mgdesktop
