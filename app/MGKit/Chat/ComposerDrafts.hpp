#pragma once
// The composers of one window, one per chat opened so far, so that switching chats keeps each
// chat's text, staged uploads and replies. Leaving a chat, a run or a workspace saves the drafts
// of the chats left behind at once; the composers stay.

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <QObject>

#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Directory/WorkspaceSelection.hpp"

namespace mgkit {

class HostDirectory;

class ComposerDrafts : public QObject {
    Q_OBJECT
public:
    explicit ComposerDrafts(Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~ComposerDrafts() override;

    // The chat's composer, made on first use with the host and chat as its destination.
    ComposerModel* composer(const std::string& sessionId, HostModel& host);
    ComposerModel* existing(const std::string& sessionId) const;
    std::size_t size() const noexcept { return composers_.size(); }

    void leave(const RunSelection& run);
    void leave(const FreeChatSelection& chat);
    // Saves the drafts of the workspace's chats one after the other, then tells the host.
    void leave(const WorkspaceSelection& workspace, const HostDirectory& directory);
    // The app ends: every draft not yet on its host (a save delayed, travelling or failed) is
    // saved, waiting at most `bound` for the hosts, so the typing of the last moment is kept.
    void saveBeforeEnd(std::chrono::milliseconds bound);
    QCoro::Task<void> leaveWorkspace(std::vector<QPointer<ComposerModel>> composers, QPointer<HostModel> host,
                                     std::string workspaceId);

private:
    void leaveChat(const std::string& sessionId);

    Clock& clock_;
    std::map<std::string, std::unique_ptr<ComposerModel>> composers_;
};

} // namespace mgkit
