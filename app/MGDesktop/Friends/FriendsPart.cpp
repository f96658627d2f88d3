/*
 * Connects a friends part to the app model, its hosts and the shared friends model, so that a
 * change in one of them runs the part's update(). watch() drops and remakes all connections
 * whenever the app model or the host list changes.
 */
#include "MGDesktop/Friends/FriendsPart.hpp"

#include "MGKit/Directory/HostDirectory.hpp"

namespace mgdesktop {

// The first call creates the model as a child of the app; later calls find that child, so all
// parts share one state.
mgkit::FriendsModel* friendsModelOf(AppModel& app) {
    auto* m = app.findChild<mgkit::FriendsModel*>(QString(), Qt::FindDirectChildrenOnly);
    return m ? m : new mgkit::FriendsModel(&app);
}

void FriendsPart::setAppModel(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    emit inputsChanged();
    watch();
}

mgkit::HostDirectory& FriendsPart::directory() const { return app_->hosts()->directory(); }

mgkit::FriendsController FriendsPart::controller() const { return mgkit::FriendsController(directory(), &friends()); }

void FriendsPart::watch() {
    // Without this, each host list change would add a second set of connections and repeat every
    // update.
    for (auto& c : watched_) disconnect(c);
    watched_.clear();
    if (app_) {
        watched_.push_back(connect(app_->hosts(), &HostList::hostsChanged, this, [this] { watch(); }));
        auto* m = &friends();
        for (auto signal : {&mgkit::FriendsModel::pathChanged, &mgkit::FriendsModel::sheetChanged,
                            &mgkit::FriendsModel::errorChanged, &mgkit::FriendsModel::confirmsAccountDeletionChanged,
                            &mgkit::FriendsModel::pendingAccessChanged})
            watched_.push_back(connect(m, signal, this, [this] { update(); }));
        for (auto* host : app_->hosts()->hosts()) {
            // The host's word on the access replaces what was asked for.
            watched_.push_back(connect(host, &mgkit::HostModel::friendsChanged, m, &mgkit::FriendsModel::settleAccess));
            for (auto signal : {&mgkit::HostModel::friendsChanged, &mgkit::HostModel::sessionsChanged,
                                &mgkit::HostModel::stateChanged, &mgkit::HostModel::projectsChanged,
                                &mgkit::HostModel::workspacesChanged, &mgkit::HostModel::infoChanged})
                watched_.push_back(connect(host, signal, this, [this] { update(); }));
        }
    }
    // Also runs with no app model, so overrides must cope with a null app_.
    update();
}

} // namespace mgdesktop
