// The app shell's side of the notifications about chats: the directory's alerts go to the
// notifier; "on screen" and "open" are the window's selection.
#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Friends/FriendsPart.hpp"

namespace mgdesktop {

void AppModel::startNotifications() {
    notifier_ = std::make_unique<mgui::AgentNotifier>();
    notifier_->isShowing = [this](const mgkit::NotificationTarget& t) { return isShowing(t.resolved(hosts_->directory())); };
    notifier_->open = [this](const mgkit::NotificationTarget& t) { openTarget(t.resolved(hosts_->directory())); };
    auto& directory = hosts_->directory();
    directory.onSessionAlert = [this](mgkit::HostModel& h, const mgkit::AgentSession& s, mgkit::SessionAlert a) {
        notifier_->post(h, s, a);
    };
    directory.onFriendAlert = [this](mgkit::HostModel& h, const mgkit::FriendAlert& a) { notifier_->post(h, a); };
    directory.onInboxMessage = [this](mgkit::HostModel& h, const mgkit::InboxMessage& m) { notifier_->post(h, m); };
}

bool AppModel::isShowing(const mgkit::NotificationTarget& target) const {
    using T = mgkit::NotificationTarget;
    if (const auto* c = std::get_if<T::Chat>(&target.place))
        return selection_ == WorkspaceSelection{c->selection.hostId, c->selection.workspaceId};
    if (const auto* f = std::get_if<T::FreeChat>(&target.place))
        return selectedFreeChat_ == FreeChatSelection{f->selection.hostId, f->selection.sessionId};
    return showsFriends_;
}

void AppModel::openTarget(const mgkit::NotificationTarget& target) {
    using T = mgkit::NotificationTarget;
    if (const auto* c = std::get_if<T::Chat>(&target.place)) {
        open(WorkspaceSelection{c->selection.hostId, c->selection.workspaceId}, WorkspaceTab::session(c->sessionId));
    } else if (const auto* f = std::get_if<T::FreeChat>(&target.place)) {
        showChats();
        setSelectedFreeChat(FreeChatSelection{f->selection.hostId, f->selection.sessionId});
    } else if (const auto* f = std::get_if<T::Friends>(&target.place)) {
        showFriends();
        friendsModelOf(*this)->show(f->sessionId, hosts_->host(f->hostId));
    }
}

} // namespace mgdesktop
