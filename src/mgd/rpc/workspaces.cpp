/*
 * Answers workspace and read-mark requests by passing their parameters to the workspace, folder,
 * status and git code and returning the result as JSON. Listing and the session marks work on the
 * app's own store and sessions directly. Creating, adopting and showing changes suspend; the rest
 * finish in one go.
 */
#include "mgd/rpc/workspaces.hpp"

#include "mg_proto/domain/session.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/status.hpp"
#include "mgd/folders/folders.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/text/client_text.hpp"
#include "mgd/text/text.hpp"
#include "mgd/workspaces/workspaces.hpp"

namespace mgd::rpc::workspaces {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using mg_proto::json::Value;
using store::Table;
using K = RequestKind;

asio::awaitable<Value> workspaces_list(Call& call) {
    co_return ok(call.app->store.all<dom::Workspace>(Table::Workspaces));
}

asio::awaitable<Value> workspace_create(Call& call) {
    const auto& p = call.params<K::WorkspaceCreate>();
    auto ws =
        co_await mgd::workspaces::create_workspace(call.app, p.projectId, p.branch, p.baseRef, p.orchestratorSessionId);
    co_return ok(ws);
}

asio::awaitable<Value> workspace_adopt(Call& call) {
    const auto& p = call.params<K::WorkspaceAdopt>();
    // System calls take paths as C strings, which end at the first NUL, so a path with one inside
    // would name a different folder.
    text::require_no_nul(p.path, "the workspace path");
    auto ws = co_await mgd::workspaces::adopt_workspace(call.app, p.projectId, p.path);
    co_return ok(ws);
}

asio::awaitable<Value> workspace_update(Call& call) {
    const auto& p = call.params<K::WorkspaceUpdate>();
    co_return ok(mgd::workspaces::update_workspace(*call.app, p.workspaceId, p.patch));
}

asio::awaitable<Value> workspace_mark_read(Call& call) {
    mgd::workspaces::mark_workspace_read(*call.app, call.params<K::WorkspaceMarkRead>().workspaceId);
    co_return none();
}

asio::awaitable<Value> session_mark_read(Call& call) {
    // The edit runs on the stored session through the app; here just the unread flag changes.
    call.app->edit_session(call.params<K::SessionMarkRead>().sessionId, [](dom::AgentSession& c) { c.unread = false; });
    co_return none();
}

asio::awaitable<Value> session_mark_unread(Call& call) {
    auto chat =
        call.app->edit_session(call.params<K::SessionMarkUnread>().sessionId, [](dom::AgentSession& c) { c.unread = true; });
    // The workspace's status is refreshed after the edit, so that it is computed with the new
    // flag. A chat outside any workspace has none to refresh.
    if (chat.workspaceId) app::status::refresh_workspace(*call.app, *chat.workspaceId);
    co_return none();
}

asio::awaitable<Value> workspace_move(Call& call) {
    const auto& p = call.params<K::WorkspaceMove>();
    co_return ok(mgd::folders::move_workspace(*call.app, p.workspaceId, p.folderId));
}

asio::awaitable<Value> workspace_leave(Call& call) {
    app::status::leave_workspace(*call.app, call.params<K::WorkspaceLeave>().workspaceId);
    co_return none();
}

asio::awaitable<Value> workspace_changes(Call& call) {
    // An unknown id ends the request here. The local workspace also supplies the path after the
    // first suspension below.
    auto ws = call.app->store.require<dom::Workspace>(Table::Workspaces, call.params<K::WorkspaceChanges>().workspaceId);
    // Comes before the git call so that a plain folder is refused with a message naming the
    // action, not with an error from git.
    co_await mgd::projects::require_git(*call.app, ws.projectId, "showing changes");
    auto changes = co_await git::changes(ws.worktreePath);
    co_return ok(changes);
}

} // namespace mgd::rpc::workspaces
