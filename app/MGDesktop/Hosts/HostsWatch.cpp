/*
 * Keeps one connection per host and watched signal, and rebuilds them all whenever the host list
 * changes.
 */
#include "MGDesktop/Hosts/HostsWatch.hpp"

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

void HostsWatch::watch(AppModel* app) {
    if (app_) disconnect(app_->hosts(), nullptr, this, nullptr);
    app_ = app;
    if (app_)
        connect(app_->hosts(), &HostList::hostsChanged, this, [this] {
            watchHosts();
            emit changed();
        });
    watchHosts();
}

void HostsWatch::watchHosts() {
    // Old connections go first; otherwise a host that stays listed would emit changed twice.
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    if (!app_) return;
    for (auto* h : app_->hosts()->hosts())
        for (auto signal : watched_) connections_.push_back(connect(h, signal, this, &HostsWatch::changed));
}

} // namespace mgdesktop
