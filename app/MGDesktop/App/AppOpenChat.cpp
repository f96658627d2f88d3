// Opening a chat wherever it lives, optionally at one of its journal entries.
#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Schedules/SchedulesController.hpp"

namespace mgdesktop {

void AppModel::openChat(const mgkit::AgentSession& chat, const std::string& hostId, std::optional<std::int64_t> seq) {
    // Copied first: each switch below may rebuild the lists the caller took the chat from.
    const auto id = chat.id;
    const auto workspaceId = chat.workspaceId;
    if (!workspaceId) {
        showChats();
        setSelectedFreeTerminal(std::nullopt);
        setSelectedFreeChat(FreeChatSelection{hostId, id});
        if (seq) reveal_->request(id, *seq);
        return;
    }
    const auto place = hosts_->directory().place(id, mgkit::WorkspaceSelection{hostId, *workspaceId});
    if (place.kind == mgkit::ChatPlace::Case::run) {
        SchedulesController(*this).showRun(RunSelection{place.run.hostId, place.run.sessionId});
        if (seq) reveal_->request(place.run.sessionId, *seq);
        return;
    }
    // The request waits for the transcript that opens with the tab.
    if (seq) reveal_->request(id, *seq);
    open(WorkspaceSelection{hostId, *workspaceId}, WorkspaceTab::session(id));
}

} // namespace mgdesktop
