#pragma once
// The actions of the chats outside workspaces, over the app model: which hosts can take a new
// chat, closing a terminal, moving, archiving and removing a chat, and running an action so that
// its failure reaches the window's alert. It holds no state: build one whenever it is needed.

#include <functional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "MGDesktop/App/Selections.hpp"
#include "MGKit/Directory/CrossHostItems.hpp"

namespace mgkit {
class HostModel;
}

namespace mgdesktop {

class AppModel;

class FreeChatsController {
public:
    explicit FreeChatsController(AppModel& app) : app_(app) {}

    // The connected hosts, in the directory's order.
    std::vector<mgkit::HostModel*> hosts() const;
    // The selected workspace's host, else the local host, when connected; else the first
    // connected host; none without one.
    mgkit::HostModel* preferredHost() const;

    // Each clears the selection of its item before it sends, and rethrows the host's failure.
    QCoro::Task<void> close(mgkit::FreeTerminalItem item);
    QCoro::Task<void> archive(mgkit::FreeChatItem item);
    QCoro::Task<void> remove(mgkit::FreeChatItem item);
    // Moves the chat into a workspace of its host and shows it there; the selection changes
    // only once the host accepted. Throws when the host is no longer known, sending nothing.
    QCoro::Task<void> move(FreeChatSelection chat, std::string workspaceId);

    // Starts the action and returns at once; its failure becomes the free chats' action error.
    void perform(std::function<QCoro::Task<void>()> action);

private:
    AppModel& app_;
};

} // namespace mgdesktop
