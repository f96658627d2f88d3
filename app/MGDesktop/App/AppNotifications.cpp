// The app shell's side of the notifications about chats: the directory's alerts go to the
// notifier; "on screen" and "open" follow where each chat lives now (a chat that became a
// schedule's run is shown among the schedules).
#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Friends/FriendsPart.hpp"
#include "MGDesktop/Schedules/SchedulesController.hpp"

namespace mgdesktop {

// start() calls this before it awaits hosts_->start(), so the callbacks are in place by the time
// that call runs. Each one holds a bare this and posts through notifier_, which is why the
// notifier is created before the directory gets its callbacks.
void AppModel::startNotifications() {
    notifier_ = std::make_unique<mgui::AgentNotifier>();
    notifier_->isShowing = [this](const mgkit::NotificationTarget& t) { return isShowing(t); };
    notifier_->open = [this](const mgkit::NotificationTarget& t) {
        emit frontRequested();
        openTarget(t);
    };
    auto& directory = hosts_->directory();
    directory.onSessionAlert = [this](mgkit::HostModel& h, const mgkit::AgentSession& s, mgkit::SessionAlert a) {
        notifier_->post(h, s, a);
    };
    directory.onFriendAlert = [this](mgkit::HostModel& h, const mgkit::FriendAlert& a) { notifier_->post(h, a); };
    directory.onInboxMessage = [this](mgkit::HostModel& h, const mgkit::InboxMessage& m) { notifier_->post(h, m); };
}

bool AppModel::isShowing(const mgkit::NotificationTarget& given) const {
    using T = mgkit::NotificationTarget;
    // Resolving here and in openTarget() makes both judge the same current place, even when the
    // target was made earlier.
    const auto target = given.resolved(hosts_->directory());
    if (const auto* c = std::get_if<T::Chat>(&target.place)) {
        const auto place = hosts_->directory().place(c->sessionId, c->selection);
        // Both conditions count: the run must be the selected one and the schedules must be in
        // view.
        if (place.kind == mgkit::ChatPlace::Case::run)
            return showsSchedules_ && selectedRun_ == RunSelection{place.run.hostId, place.run.sessionId};
        // Only the workspace is compared, not the tab: with workspace W selected, a target for a
        // chat in W's second tab counts as showing too.
        return selection_ == WorkspaceSelection{place.workspace.hostId, place.workspace.workspaceId};
    }
    if (const auto* f = std::get_if<T::FreeChat>(&target.place))
        return showsChats_ && selectedFreeChat_ == FreeChatSelection{f->selection.hostId, f->selection.sessionId};
    // What is left is matched by the friends view alone, whichever session it shows.
    return showsFriends_;
}

void AppModel::openTarget(const mgkit::NotificationTarget& given) {
    using T = mgkit::NotificationTarget;
    const auto target = given.resolved(hosts_->directory());
    if (const auto* c = std::get_if<T::Chat>(&target.place)) {
        const auto place = hosts_->directory().place(c->sessionId, c->selection);
        if (place.kind == mgkit::ChatPlace::Case::run)
            SchedulesController(*this).showRun(RunSelection{place.run.hostId, place.run.sessionId});
        else
            open(WorkspaceSelection{c->selection.hostId, c->selection.workspaceId}, WorkspaceTab::session(c->sessionId));
    } else if (const auto* f = std::get_if<T::FreeChat>(&target.place)) {
        showChats();
        // The terminal selection is cleared before the chat is selected, the order openChat()
        // keeps as well.
        setSelectedFreeTerminal(std::nullopt);
        setSelectedFreeChat(FreeChatSelection{f->selection.hostId, f->selection.sessionId});
    } else if (const auto* f = std::get_if<T::Friends>(&target.place)) {
        showFriends();
        friendsModelOf(*this)->show(f->sessionId, hosts_->host(f->hostId));
    }
}

} // namespace mgdesktop
