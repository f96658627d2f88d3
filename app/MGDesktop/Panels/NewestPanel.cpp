/*
 * Tracks the newest panel of the host "local" through two chained subscriptions: a new app model
 * or a changed host list runs follow(), which rebinds to the host, and follow() or a panel change
 * runs pick(), which recomputes the id.
 */
#include "MGDesktop/Panels/NewestPanel.hpp"

#include <algorithm>

#include "MGDesktop/Hosts/HostList.hpp"
#include "MGDesktop/Panels/PanelLinks.hpp"
#include "MGKit/Panels/PanelRecords.hpp"

namespace mgdesktop {

void NewestPanel::setAppModel(AppModel* app) {
    if (app == app_) return;
    disconnect(hostsConnection_);
    app_ = app;
    if (app_) hostsConnection_ = connect(app_->hosts(), &HostList::hostsChanged, this, &NewestPanel::follow);
    emit appModelChanged();
    follow();
}

void NewestPanel::follow() {
    auto* host = app_ ? app_->hosts()->host("local") : nullptr;
    if (host != host_) {
        // A replaced host must stop calling pick(); the same host keeps its one connection, so
        // repeated host list changes don't stack up calls.
        disconnect(panelsConnection_);
        host_ = host;
        if (host_) panelsConnection_ = connect(host_, &mgkit::HostModel::panelsChanged, this, &NewestPanel::pick);
    }
    pick();
}

void NewestPanel::pick() {
    QString id;
    if (host_) {
        const mgkit::AgentPanel* newest = nullptr;
        for (const auto& [key, p] : host_->panels())
            if (!newest || mgkit::isOlder(*newest, p)) newest = &p;
        if (newest) id = QString::fromStdString(newest->id);
    }
    panelId_ = id;
    emit changed();
}

void NewestPanel::openLink(const QVariantMap& link) {
    if (app_ && host_) openPanelLink(*app_, host_->id(), link);
}

} // namespace mgdesktop
