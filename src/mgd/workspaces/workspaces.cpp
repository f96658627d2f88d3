/*
 * Makes workspace records in two ways, from a worktree newly added or from a checkout that already
 * exists, and changes them by patches. Both ways check the project and put their questions to git
 * first, then save the record, and only then request its pull requests, so a refused input leaves
 * no record. A patch marks chats where needed, edits the record and then refreshes its status, in
 * that order.
 */
#include "mgd/workspaces/workspaces.hpp"

#include <exception>
#include <mutex>
#include <stdexcept>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/session.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/status.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/projects/edits.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/worktrees/worktrees.hpp"

namespace mgd::workspaces {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

namespace {

// Held from an adoption's look for a known record to its write, so one folder adopted twice at
// once still makes one workspace.
std::mutex adopting;

} // namespace

asio::awaitable<dom::Workspace> create_workspace(std::shared_ptr<app::App> app, std::string project_id, std::string branch,
                                                 std::optional<std::string> base_ref,
                                                 std::optional<std::string> orchestrator_session_id) {
    auto project = co_await mgd::projects::require_git(*app, project_id, "a new workspace");
    // Looked up before the worktree is added, so an unknown session leaves nothing on disk to
    // undo.
    if (orchestrator_session_id && !app->store.get_text(Table::Sessions, *orchestrator_session_id))
        throw store::NotFound(Table::Sessions, *orchestrator_session_id);
    co_await git::check_ref_name(branch, "branch name");
    if (base_ref) co_await git::check_base_ref(project.repoPath, *base_ref);
    std::string base;
    if (base_ref)
        base = *base_ref;
    else if (project.defaultBranch)
        base = *project.defaultBranch;
    else
        throw std::runtime_error(mgd::projects::message_name(project) + " has no default branch; name a base ref");

    auto added = co_await worktrees::add(*app, project, branch, base);
    auto ws = mgd::projects::new_workspace(project.id, branch, added.folder, false, dom::WorkspaceStatus::Review);
    ws.orchestratorSessionId = orchestrator_session_id;
    // co_await is not allowed in a catch handler, so the exception is kept, the worktree discarded
    // outside the handler, and the exception then thrown on.
    std::exception_ptr unsaved;
    try {
        app->save_workspace(ws);
    } catch (...) {
        unsaved = std::current_exception();
    }
    if (unsaved) {
        // A worktree no record points at would only be in the way of the next try.
        auto undo = [&project, &branch, &added] { worktrees::discard(project, branch, added); };
        co_await os::offload::run(std::move(undo));
        std::rethrow_exception(unsaved);
    }
    co_await worktrees::recorded(added);
    app->pull_requests.request(ws.id);
    worktrees::clone_folders_in_background(app, project, ws, added.clone_mode);
    co_return ws;
}

asio::awaitable<dom::Workspace> adopt_workspace(std::shared_ptr<app::App> app, std::string project_id, std::string path) {
    auto project = co_await mgd::projects::require_git(*app, project_id, "adopting a worktree");
    fs::path root = co_await git::repo_root(path);
    // The worktrees of one repository share a common git folder: with the project at /r, a
    // worktree at /w/x also gives /r/.git, while a separate clone gives its own.
    fs::path theirs = co_await git::common_dir(root);
    fs::path ours = co_await git::common_dir(project.repoPath);
    if (theirs != ours)
        throw std::runtime_error(root.string() + " is not a worktree of " + mgd::projects::message_name(project));
    std::string root_text = git::path_text(root);
    std::string branch = co_await git::current_branch(root);

    dom::Workspace ws;
    {
        // No co_await may come inside this scope: a std::mutex must be unlocked by the thread that
        // locked it, and a resumed coroutine may be on another. The root and branch are therefore
        // asked of git beforehand.
        std::lock_guard lock(adopting);
        // Matched by the exact text of the root, so a path deeper inside a known checkout still
        // finds its record, which is returned unchanged.
        for (auto& known : app->store.all<dom::Workspace>(Table::Workspaces))
            if (known.worktreePath == root_text) co_return known;
        ws = mgd::projects::new_workspace(project.id, branch, root, root_text == project.repoPath, dom::WorkspaceStatus::Done);
        app->save_workspace(ws);
    }
    app->pull_requests.request(ws.id);
    co_return ws;
}

void mark_workspace_read(app::App& app, const std::string& workspace_id) {
    for (const auto& chat : app.store.all<dom::AgentSession>(Table::Sessions)) {
        // Chats already read are passed over, so they are not edited for nothing.
        if (chat.workspaceId != workspace_id || !chat.unread || chat.friend_ || chat.scheduleId) continue;
        app.edit_session(chat.id, [](dom::AgentSession& c) { c.unread = false; });
    }
}

dom::Workspace update_workspace(app::App& app, const std::string& workspace_id, const dom::WorkspacePatch& patch) {
    // The result is dropped: the call is there to fail on an unknown id before any chat is marked
    // read.
    app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    if (patch.marks_read()) mark_workspace_read(app, workspace_id);
    app.edit_workspace(workspace_id, [&](dom::Workspace& ws) {
        dom::apply_patch(ws, patch);
        // The person chose a lane: from now on the chats move it again.
        if (patch.status) ws.statusIsManual = false;
    });
    app::status::refresh_workspace(app, workspace_id);
    // Read again, since the refresh may have changed the record after the edit.
    return app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
}

} // namespace mgd::workspaces
