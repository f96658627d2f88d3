/*
 * Deletes a schedule's surplus runs, oldest last in the walk, while passing over those still in
 * use. prune_runs gathers the unread messages and the schedule's chats, ranks the chats by age and
 * hands each surplus one to delete_run, which takes away either the run's whole workspace or just
 * its chat.
 */
#include "mgd/schedules/prune.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/inbox/message.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/rpc/workspace_removal.hpp"

namespace mgd::schedules {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

// Deleting such a chat would cut off work in progress, drop prompts still waiting, or lose a
// result nobody has read.
bool stays(const dom::AgentSession& chat, const std::set<std::string>& unread) {
    using A = dom::AgentActivity;
    if (chat.activity == A::Working || chat.activity == A::NeedsInput || chat.activity == A::Monitoring)
        return true;
    if (!chat.queuedPrompts.empty() || !chat.runningSubagents.empty() || !chat.backgroundTasks.empty())
        return true;
    return unread.count(chat.id) > 0;
}

} // namespace

boost::asio::awaitable<void> delete_run(app::App& app, const mg_proto::schedule::Schedule& schedule,
                                        dom::AgentSession chat) {
    std::optional<dom::Workspace> workspace;
    // A workspace that is already gone leaves this empty, and the run falls through to deleting
    // the chat alone.
    if (chat.workspaceId)
        workspace = app.store.get<dom::Workspace>(Table::Workspaces, *chat.workspaceId);
    // Only a workspace this schedule's own run made goes with the run; a target workspace, one
    // of another schedule or a chat moved out keeps everything but the chat.
    if (workspace && workspace->scheduleId == schedule.id &&
        std::holds_alternative<mg_proto::schedule::NewWorktreeTarget>(schedule.settings.target)) {
        co_await rpc::remove_workspace(app, workspace->id, true);
        co_return;
    }
    co_await app.sessions.delete_chat(app, chat.id);
}

boost::asio::awaitable<void> prune_runs(app::App& app, mg_proto::schedule::Schedule schedule) {
    std::set<std::string> unread;
    for (const auto& m : app.store.all<mg_proto::inbox::InboxMessage>(Table::Inbox))
        if (!m.read)
            unread.insert(m.sessionId);
    std::vector<dom::AgentSession> runs;
    for (auto& chat : app.store.all<dom::AgentSession>(Table::Sessions))
        if (chat.scheduleId == schedule.id)
            runs.push_back(std::move(chat));
    // Newest first, so that a run's index is its rank and everything from keep on is surplus.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const dom::AgentSession& a, const dom::AgentSession& b) { return a.createdAt > b.createdAt; });
    // The floor of one holds here as well, whatever keepRuns the passed schedule carries, so the
    // newest run is kept.
    auto keep = std::max<std::size_t>(1, schedule.settings.keepRuns);
    for (std::size_t i = keep; i < runs.size(); ++i) {
        // A run that stays does not use up a place: with keepRuns 3 and five runs, a busy fourth
        // stays and the fifth still goes, leaving four.
        if (stays(runs[i], unread))
            continue;
        try {
            co_await delete_run(app, schedule, runs[i]);
        } catch (const std::exception& e) {
            // One run that cannot go must not keep the older ones forever.
            logging::get("mgd::schedules")
                ->warn("pruning a run failed schedule={} session={} error={}", schedule.settings.name, runs[i].id,
                       e.what());
        }
    }
}

} // namespace mgd::schedules
