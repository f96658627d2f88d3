/*
 * Every setter compares first, stores second and emits last, so a slot that reads the model back
 * while handling the signal already finds the new value.
 */
#include "MGDesktop/Dashboard/DashboardModel.hpp"

namespace mgdesktop {

void DashboardModel::setPopover(std::optional<mgkit::DashboardSelection> s) {
    if (s == popover_) return;
    popover_ = std::move(s);
    emit popoverChanged();
}

void DashboardModel::setSidePanel(std::optional<mgkit::DashboardSelection> s) {
    if (s == sidePanel_) return;
    sidePanel_ = std::move(s);
    emit sidePanelChanged();
}

void DashboardModel::setActionError(const QString& e) {
    if (e == actionError_) return;
    actionError_ = e;
    emit actionErrorChanged();
}

} // namespace mgdesktop
