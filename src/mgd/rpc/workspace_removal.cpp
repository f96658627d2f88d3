/*
 * Removes workspaces and reclaims their disk space. A removal first works out whether the branch
 * was merged, then moves the worktree aside and makes git forget it, and last deletes the records,
 * so a failure on disk leaves the workspace listed. forget_workspace does the record part alone
 * and takes the merged answer from its caller. Blocking file work goes to the offload pool, while
 * git runs as awaited commands.
 */
#include "mgd/rpc/workspace_removal.hpp"

#include <exception>
#include <system_error>
#include <vector>

#include "mg_proto/domain/git.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/messages/event.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/status.hpp"
#include "mgd/branches/branches.hpp"
#include "mgd/cow/reclaim.hpp"
#include "mgd/folders/folders.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/live_activity/entries.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/panels/store.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/rpc/errors.hpp"
#include "mgd/schedules/removal.hpp"

namespace mgd::rpc {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace ev = mg_proto::messages::events;
using store::Table;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::rpc::workspace_removal"); }

// Lines as git prints them: a last line without a line feed counts, a final line feed adds none.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into the given text, which must outlive them. "a\r\nb" gives "a" and "b",
    // "a\n" gives just "a", and an empty text gives no lines.
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// Renames on the blocking pool; the rename's own failure comes back as its error code.
asio::awaitable<void> rename_folder(fs::path from, fs::path to) {
    std::error_code ec;
    // The job is noexcept and returns its error code, so an exception from the await below means
    // that the pool failed, not the rename. The two cases are thrown as different errors.
    auto job = [from, to]() noexcept {
        std::error_code e;
        fs::rename(from, to, e);
        return e;
    };
    try {
        ec = co_await os::offload::run(std::move(job));
    } catch (const std::exception&) {
        throw RequestError("background task failed");
    }
    if (ec)
        throw os::FsError(from, ec);
}

// A folder whose deletion would take the main checkout with it: the checkout itself, or a folder
// holding it (a stored worktree path that was mistyped or imported wrongly).
bool holds_main_checkout(const fs::path& folder, const fs::path& repository) {
    // Canonical paths have their symlinks resolved, so a link that leads to the checkout is
    // recognised too.
    std::error_code ec;
    auto f = fs::canonical(folder, ec);
    if (ec)
        return false;
    auto r = fs::canonical(repository, ec);
    if (ec)
        return false;
    // Compares whole path components, not characters. With the repository at /a/b/c, the folders
    // /a/b and /a/b/c give true; /a/bc differs at its second name, and /a/b/c/d outlasts the
    // repository path, so both give false.
    auto fi = f.begin();
    auto ri = r.begin();
    for (; fi != f.end(); ++fi, ++ri)
        if (ri == r.end() || *fi != *ri)
            return false;
    return true;
}

// Every chat of the workspace goes, each after its task stopped.
asio::awaitable<void> delete_chats(app::App& app, const std::string& workspace_id) {
    for (const auto& chat : app.store.all<dom::AgentSession>(Table::Sessions))
        if (chat.workspaceId == workspace_id)
            co_await app.sessions.delete_chat(app, chat.id);
}

} // namespace

// Takes its arguments by value because it suspends on git. The reflog shows whether the branch
// ever moved, then `git cherry` compares its commits with each upstream by their patches, so
// rebased or cherry-picked commits count as merged.
asio::awaitable<bool> branch_merged(dom::Workspace workspace, dom::Project project) {
    if (!workspace.branch || !project.defaultBranch || !project.isGit || workspace.isMain ||
        *workspace.branch == *project.defaultBranch)
        co_return false;
    const fs::path repo = project.repoPath;
    const std::string branch_ref = "refs/heads/" + *workspace.branch;
    git::Args reflog_args{"reflog", "show", "--format=%H", branch_ref};
    std::string reflog;
    try {
        reflog = co_await git::git(repo, reflog_args);
    } catch (const std::exception&) {
        co_return false;
    }
    // Only its creation: nothing was ever committed on the branch.
    if (lines_of(reflog).size() <= 1)
        co_return false;
    // Either upstream is enough: a merge may be known only locally or only on the remote. An
    // upstream that git cannot compare, such as a missing ref, is skipped and the next one is
    // tried.
    const std::vector<std::string> upstreams{"refs/heads/" + *project.defaultBranch,
                                             "refs/remotes/origin/" + *project.defaultBranch};
    for (const auto& upstream : upstreams) {
        git::Args cherry_args{"cherry", upstream, branch_ref};
        std::string out;
        try {
            out = co_await git::git(repo, cherry_args);
        } catch (const std::exception&) {
            continue;
        }
        // `git cherry` marks a commit with "-" when the upstream has an equivalent and with "+"
        // when it does not. Two "-" lines mean merged; one "+" among them sends the loop to the
        // next upstream. No output also means merged, since the branch then has nothing the
        // upstream lacks.
        bool all_upstream = true;
        for (auto line : lines_of(out))
            all_upstream = all_upstream && !line.empty() && line.front() == '-';
        if (all_upstream)
            co_return true;
    }
    co_return false;
}

namespace {

// The worktree folder without a trailing separator; refused when it cannot be renamed beside itself.
fs::path worktree_folder(const fs::path& worktree) {
    if (!worktree.is_absolute())
        throw std::runtime_error(worktree.string() + " is not an absolute path");
    // Normalising keeps a trailing separator: "/w/feat/" has an empty file name, and its parent
    // path is "/w/feat". The root stays without a name even after that step and is refused.
    fs::path folder = worktree.lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    if (!folder.has_filename() || folder.filename() == "..")
        throw std::runtime_error(worktree.string() + " has no folder name");
    return folder;
}

} // namespace

fs::path removal_folder_for(const fs::path& worktree) {
    fs::path folder = worktree_folder(worktree);
    // For /w/feat this gives /w/.feat.removing-<id>. The id is new on each call, so a second call
    // for the same worktree names another folder.
    return folder.parent_path() / ("." + git::path_text(folder.filename()) + ".removing-" + store::new_id());
}

asio::awaitable<void> remove_worktree(fs::path repository, fs::path worktree) {
    fs::path folder = worktree_folder(worktree);
    // Asked for once and kept: the rename, the way back and the final delete must all use the same
    // name.
    fs::path removed = removal_folder_for(folder);
    co_await rename_folder(folder, removed);

    // A catch block cannot contain co_await, so the failure is stored here and the rename back
    // happens after the handler has ended.
    std::exception_ptr forget_failure;
    try {
        co_await git::forget_worktree(repository, folder);
    } catch (const std::exception&) {
        forget_failure = std::current_exception();
    }
    if (forget_failure) {
        // Git still lists the worktree: the user's files go back where they were.
        std::optional<std::string> stuck;
        // A failure to put the folder back must not replace git's error. It is logged, and the
        // error thrown below joins git's message with the place where the files now are.
        try {
            co_await rename_folder(removed, folder);
        } catch (const std::exception& e) {
            stuck = e.what();
        }
        if (stuck) {
            log()->error("putting back a worktree failed path={} error={}", folder.string(), *stuck);
            std::string message;
            try {
                std::rethrow_exception(forget_failure);
            } catch (const std::exception& e) {
                message = e.what();
            }
            throw std::runtime_error(message + "; the worktree's files are in " + removed.string());
        }
        std::rethrow_exception(forget_failure);
    }
    // Reached only once git has dropped the worktree; until then the renamed folder is the sole
    // copy of the files and may have to go back.
    git::delete_removal_folder(removed);
}

asio::awaitable<void> remove_workspace(app::App& app, std::string workspace_id, bool delete_worktree) {
    auto ws = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    // Checked before anything changes, so a plain folder is refused with its workspace intact.
    // Without the worktree delete, git is not required.
    if (delete_worktree)
        co_await mgd::projects::require_git(app, ws.projectId, "removing a worktree");
    auto project = app.store.get<dom::Project>(Table::Projects, ws.projectId);
    if (!project)
        throw store::NotFound(Table::Projects, ws.projectId);
    // Asked before the worktree and the records go, and before ws is moved away at the end.
    bool merged = co_await branch_merged(ws, *project);

    bool keep_folder = !delete_worktree || ws.isMain;
    if (!keep_folder && holds_main_checkout(ws.worktreePath, project->repoPath)) {
        log()->warn("worktree holds the main checkout; its folder stays workspace={} path={}", ws.id,
                    ws.worktreePath);
        keep_folder = true;
    }
    // Must succeed before the records are removed: if it throws, the workspace stays in the store
    // and the removal can be asked for again.
    if (!keep_folder)
        co_await remove_worktree(project->repoPath, ws.worktreePath);
    co_await forget_workspace(app, std::move(ws), merged);
}

asio::awaitable<void> forget_workspace(app::App& app, dom::Workspace workspace, bool merged) {
    // The workspace's last live-activity entry stays on the phones a while as merged or removed.
    {
        // Built before the deletions below, because the entries are derived from the chats,
        // workspaces and projects still in the store.
        auto chats = app.store.all<dom::AgentSession>(Table::Sessions);
        auto workspaces = app.store.all<dom::Workspace>(Table::Workspaces);
        auto projects = app.store.all<dom::Project>(Table::Projects);
        for (auto& e : live_activity::entries(chats, workspaces, projects)) {
            if (e.workspaceId != workspace.id)
                continue;
            // The chat behind the entry is about to be deleted, so the entry must not point to it.
            // Its time restarts now, at the moment of the ending.
            e.sessionId.reset();
            e.since = store::now();
            e.state = merged ? mg_proto::live_activity::LiveActivityEntryState::Merged
                             : mg_proto::live_activity::LiveActivityEntryState::Removed;
            app.live_activity.add_ended(std::move(e));
            break;
        }
    }

    // Chats and terminals end while the workspace record still exists. The event goes out after
    // the record is gone, so a listener that reads the store then no longer finds the workspace.
    co_await delete_chats(app, workspace.id);
    app.terminals.close_workspace(app, workspace.id);
    app.store.remove(Table::Workspaces, workspace.id);
    branches::unwatch(app, workspace.id);
    if (workspace.orchestratorSessionId)
        app::status::refresh_orchestrator(app, *workspace.orchestratorSessionId);
    // Matches schedules that target this very workspace; for other kinds of target get_if gives
    // null and the schedule stays.
    mgd::schedules::forget_where(app, [&](const mg_proto::schedule::Schedule& s) {
        const auto* target = std::get_if<mg_proto::schedule::WorkspaceTarget>(&s.settings.target);
        return target && target->workspaceId == workspace.id;
    });
    mgd::panels::remove_scoped(app, mg_proto::panel::WorkspaceScope{workspace.id});
    app.emit(core::events::make("workspaceRemoved", ev::WorkspaceRemoved{workspace.id}));
    // The folder id comes from the copy passed in, as the stored record is already removed.
    mgd::folders::prune(app, workspace.folderId);
    co_return;
}

} // namespace mgd::rpc

namespace mgd::rpc::workspace_removal {

asio::awaitable<mg_proto::json::Value> workspace_remove(Call& call) {
    const auto& p = call.params<RequestKind::WorkspaceRemove>();
    std::string id = p.workspaceId;
    co_await remove_workspace(*call.app, std::move(id), p.deleteWorktree);
    co_return none();
}

asio::awaitable<mg_proto::json::Value> workspaces_reclaim(Call& call) {
    const auto& p = call.params<RequestKind::WorkspacesReclaim>();
    auto app = call.app;
    auto workspace_id = p.workspaceId;
    auto project_id = p.projectId;
    // The job captures copies and a shared pointer to the app, so nothing it uses depends on the
    // request while it runs on another thread.
    bool dry_run = p.dryRun;
    // The walks read and clone whole trees: off the runtime's threads.
    auto walk = [app, workspace_id, project_id, dry_run] { return reclaim::run(*app, workspace_id, project_id, dry_run); };
    dom::ReclaimReport report = co_await os::offload::run(std::move(walk));
    co_return ok(report);
}

} // namespace mgd::rpc::workspace_removal
