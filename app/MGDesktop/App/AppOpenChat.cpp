// Opening a chat wherever it lives, optionally at one of its journal entries.
#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Schedules/SchedulesController.hpp"

namespace mgdesktop {

void AppModel::openChat(const mgkit::AgentSession& chat, const std::string& hostId, std::optional<std::int64_t> seq) {
    // Copied first: each switch below may rebuild the lists the caller took the chat from.
    const auto id = chat.id;
    const auto workspaceId = chat.workspaceId;
    // Opened without a position, the chat shows as it is: a reveal its last view left unfinished
    // is not carried into this opening.
    if (!seq) reveal_->clear(id);
    if (!workspaceId) {
        showChats();
        setSelectedFreeTerminal(std::nullopt);
        setSelectedFreeChat(FreeChatSelection{hostId, id});
        if (seq) reveal_->request(id, *seq);
        return;
    }
    if (seq) reveal_->request(id, *seq);
    openInWorkspace(hostId, id, *workspaceId);
}

void AppModel::openInWorkspace(const std::string& hostId, const std::string& sessionId, const std::string& workspaceId) {
    // A schedule's run shows in Schedules; the reveal requested waits for the transcript that
    // opens there or with the tab.
    const auto place = hosts_->directory().place(sessionId, mgkit::WorkspaceSelection{hostId, workspaceId});
    if (place.kind == mgkit::ChatPlace::Case::run) {
        SchedulesController(*this).showRun(RunSelection{place.run.hostId, place.run.sessionId});
        return;
    }
    open(WorkspaceSelection{hostId, workspaceId}, WorkspaceTab::session(sessionId));
}

} // namespace mgdesktop
