/*
 * Derives a workspace's status and last activity from the chats that belong to it, and writes them
 * back only when something differs. The public refresh functions all end in one recursive step,
 * which reads the workspace, its chats and the workspaces those chats orchestrate. When a status
 * changes, that step moves on to the workspace of the orchestrating chat, because its own result
 * may depend on the new status. Leaving a workspace is a separate path that can only set it to
 * done.
 */
#include "mgd/app/status.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "mgd/app/app.hpp"

namespace mgd::app::status {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

bool own_chat(const dom::AgentSession& s, std::string_view workspace_id) {
    return s.workspaceId && *s.workspaceId == workspace_id && !s.friend_ && !s.scheduleId;
}

bool active(dom::AgentActivity a) {
    return a == dom::AgentActivity::Working || a == dom::AgentActivity::NeedsInput ||
           a == dom::AgentActivity::Monitoring;
}

// A set shared by the whole recursion holds the ids already handled, so if A orchestrates B and B
// orchestrates A, the second visit to A returns at once.
void refresh(app::App& app, std::string_view workspace_id, std::set<std::string>& visited) {
    if (!visited.insert(std::string(workspace_id)).second)
        return;
    auto ws = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    std::vector<dom::AgentSession> own;
    for (auto& s : app.store.all<dom::AgentSession>(Table::Sessions))
        if (own_chat(s, workspace_id))
            own.push_back(std::move(s));
    auto workspaces = app.store.all<dom::Workspace>(Table::Workspaces);
    // A chat that is idle itself still keeps its workspace busy while a workspace it orchestrates
    // is doing.
    bool delegating = std::any_of(workspaces.begin(), workspaces.end(), [&](const dom::Workspace& w) {
        return w.status == dom::WorkspaceStatus::Doing && w.orchestratorSessionId &&
               std::any_of(own.begin(), own.end(), [&](const auto& s) { return s.id == *w.orchestratorSessionId; });
    });
    bool busy = delegating || std::any_of(own.begin(), own.end(), [](const auto& s) { return active(s.activity); });
    bool unread = std::any_of(own.begin(), own.end(), [](const auto& s) { return s.unread; });
    // A status set on purpose (the lane an import brought) stands until a chat asks for the
    // workspace; from then on the chats decide again.
    const bool chats_decide = !ws.statusIsManual || busy || unread;
    auto status = chats_decide ? dom::refreshed_status(ws.status, busy, unread) : ws.status;
    std::int64_t last = ws.lastActivityAt;
    for (const auto& s : own)
        last = std::max(last, s.lastActivityAt);
    // The last test catches a manual flag that must be cleared although status and time stay the
    // same.
    if (status == ws.status && last == ws.lastActivityAt && ws.statusIsManual == !chats_decide)
        return;

    // Only the derived fields are written, so a concurrent change of another field stands.
    bool status_changed = false;
    auto stored = app.edit_workspace(workspace_id, [&](dom::Workspace& w) {
        // Compared with the record under edit, not the copy read above, which may be out of date
        // by now.
        status_changed = w.status != status;
        w.status = status;
        if (chats_decide) w.statusIsManual = false;
        // The maximum is taken again so that a later time stored in the meantime is not moved
        // back.
        w.lastActivityAt = std::max(w.lastActivityAt, last);
    });
    if (status_changed && stored.orchestratorSessionId) {
        auto chat = app.store.get<dom::AgentSession>(Table::Sessions, *stored.orchestratorSessionId);
        if (chat && chat->workspaceId)
            refresh(app, *chat->workspaceId, visited);
    }
}

} // namespace

void refresh_workspace(app::App& app, std::string_view workspace_id) {
    std::set<std::string> visited;
    refresh(app, workspace_id, visited);
}

void refresh_orchestrator(app::App& app, std::string_view chat_id) {
    auto chat = app.store.get<dom::AgentSession>(Table::Sessions, chat_id);
    if (chat && chat->workspaceId)
        refresh_workspace(app, *chat->workspaceId);
}

void refresh_all(app::App& app) {
    for (const auto& ws : app.store.all<dom::Workspace>(Table::Workspaces))
        refresh_workspace(app, ws.id);
}

void leave_workspace(app::App& app, std::string_view workspace_id) {
    auto ws = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    bool pending = false;
    // An unread chat counts even when archived, a draft only when its chat is not.
    for (const auto& s : app.store.all<dom::AgentSession>(Table::Sessions))
        if (own_chat(s, workspace_id) && (s.unread || (s.draft && !s.archived)))
            pending = true;
    if (!dom::leaving_moves_to_done(ws, pending))
        return;
    app.edit_workspace(workspace_id, [](dom::Workspace& w) { w.status = dom::WorkspaceStatus::Done; });
}

} // namespace mgd::app::status
