/*
 * Keeps one composer per session id and has their drafts saved on leaving a chat, on leaving a
 * workspace and before the end. The first two start the saves and return without waiting for the
 * host, while saveBeforeEnd() blocks in a local event loop until the saves are done or a time
 * limit passes.
 */
#include "MGKit/Chat/ComposerDrafts.hpp"

#include <QEventLoop>
#include <QTimer>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

ComposerDrafts::ComposerDrafts(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

ComposerDrafts::~ComposerDrafts() = default;

ComposerModel* ComposerDrafts::composer(const std::string& sessionId, HostModel& host) {
    auto& slot = composers_[sessionId];
    // The host counts only on the first call for a session; later calls return the composer made
    // then.
    if (!slot) slot = std::make_unique<ComposerModel>(UploadDestination{&host, sessionId}, clock_);
    return slot.get();
}

ComposerModel* ComposerDrafts::existing(const std::string& sessionId) const {
    auto it = composers_.find(sessionId);
    return it == composers_.end() ? nullptr : it->second.get();
}

void ComposerDrafts::leaveChat(const std::string& sessionId) {
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped.
    if (auto* c = existing(sessionId)) c->flushDraft();
}

void ComposerDrafts::leave(const RunSelection& run) { leaveChat(run.sessionId); }

void ComposerDrafts::leave(const FreeChatSelection& chat) { leaveChat(chat.sessionId); }

void ComposerDrafts::leave(const WorkspaceSelection& workspace, const HostDirectory& directory) {
    auto* host = directory.host(workspace.hostId);
    if (!host) return;
    std::vector<QPointer<ComposerModel>> held;
    for (const auto& s : host->sessionsIn(workspace.workspaceId))
        if (auto* c = existing(s.id)) held.emplace_back(c);
    leaveWorkspace(std::move(held), host, workspace.workspaceId);
}

QCoro::Task<void> ComposerDrafts::leaveWorkspace(std::vector<QPointer<ComposerModel>> composers, QPointer<HostModel> host,
                                                 std::string workspaceId) {
    // Flushed one after the other before the host hears of the leaving; a composer deleted during
    // an earlier wait is skipped.
    for (auto& c : composers)
        if (c) co_await c->flushDraft();
    if (!host) co_return;
    try {
        co_await host->leaveWorkspace(std::move(workspaceId));
    } catch (const std::exception&) {
        // Leaving is a courtesy to the host; nothing to show.
    }
}

namespace {

struct Ending {
    bool done = false;
    // Null again once the loop is gone, so saves that finish after the time limit do not quit a
    // dead loop.
    QPointer<QEventLoop> loop;
};

QCoro::Task<void> awaitAll(std::vector<QCoro::Task<void>> saves, std::shared_ptr<Ending> ending) {
    for (auto& s : saves) co_await std::move(s);
    ending->done = true;
    if (ending->loop) ending->loop->quit();
}

} // namespace

void ComposerDrafts::saveBeforeEnd(std::chrono::milliseconds bound) {
    std::vector<QCoro::Task<void>> saves;
    for (auto& [id, c] : composers_) {
        if (!c->keepsDraft()) continue;
        // A save already on its way is awaited; the next one starts after it either way.
        if (c->hasPendingSave() || c->isDirty()) saves.push_back(c->flushDraft());
        else saves.push_back(c->draftSaved());
    }
    auto ending = std::make_shared<Ending>();
    awaitAll(std::move(saves), ending);
    // If the saves finished at once, there was no loop yet to quit, and exec() would sit out the
    // whole bound.
    if (ending->done) return;
    QEventLoop loop;
    ending->loop = &loop;
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace mgkit
