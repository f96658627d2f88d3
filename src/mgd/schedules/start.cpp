#include "mgd/schedules/start.hpp"

#include <chrono>
#include <filesystem>

#include "mgd/os/tz.hpp"
#include "mgd/schedules/log.hpp"
#include <fmt/format.h>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/project.hpp"
#include "mgd/agents/session/command.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/upload_files.hpp"
#include "mgd/attachments/uploads.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/projects/edits.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/rpc/workspace_removal.hpp" // workspace and schedule removal call each other
#include "mgd/schedule_checks/checks.hpp"
#include "mgd/server/request_pool.hpp"
#include "mgd/schedules/due.hpp"
#include "mgd/schedules/operations.hpp"
#include "mgd/schedules/prune.hpp"
#include "mgd/worktrees/worktrees.hpp"

namespace mgd::schedules {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

std::string run_branch(const std::string& name, std::int64_t at) {
    auto local = host_zone()->to_local(date::sys_time<std::chrono::milliseconds>{std::chrono::milliseconds{at}});
    return "schedule/" + slug(name) + "-" + date::format("%Y%m%d-%H%M", date::floor<std::chrono::minutes>(local));
}

std::vector<dom::PromptContent> run_prompt(app::App& app, const std::vector<dom::PromptContent>& prompt,
                                           const std::string& chat_id) {
    std::vector<dom::PromptContent> out;
    out.reserve(prompt.size());
    for (const auto& part : prompt) {
        // Copied into the chat's own upload folder, where its clean-up finds them.
        if (const auto* image = std::get_if<dom::prompt::Image>(&part))
            out.push_back(dom::prompt::Image{attachments::copy_to_session(app, image->attachmentId, chat_id).id});
        else if (const auto* file = std::get_if<dom::prompt::File>(&part))
            out.push_back(dom::prompt::File{attachments::copy_to_session(app, file->attachmentId, chat_id).id});
        else
            out.push_back(part);
    }
    return out;
}

boost::asio::awaitable<dom::Workspace> run_worktree(app::App& app, const sch::Schedule& schedule,
                                                    sch::NewWorktreeTarget target) {
    auto project = co_await projects::require_git(app, schedule.settings.projectId, "a new worktree per run");
    std::string base;
    if (target.baseRef) {
        // An option-like or unknown ref never reaches git as something else.
        co_await git::check_base_ref(project.repoPath, *target.baseRef);
        base = *target.baseRef;
    } else if (project.defaultBranch) {
        base = *project.defaultBranch;
    } else {
        base = "HEAD";
    }
    auto branch = run_branch(schedule.settings.name, store::now());
    auto candidate = branch;
    for (int n = 2;; ++n) {
        bool taken = co_await git::branch_exists(project.repoPath, candidate);
        if (!taken && !fs::exists(git::worktree_path(project.repoPath, candidate)))
            break;
        candidate = fmt::format("{}-{}", branch, n);
    }
    auto added = co_await worktrees::add(app, project, candidate, base);
    auto workspace = projects::new_workspace(project.id, candidate, added.folder, false, dom::WorkspaceStatus::Review);
    workspace.scheduleId = schedule.id;
    app.save_workspace(workspace);
    co_await worktrees::recorded(added);
    worktrees::clone_folders_in_background(app.shared_from_this(), project, workspace, added.clone_mode);
    co_return workspace;
}

bool host_stopping(app::App& app) { return server::request_pool(app).refusing(); }

boost::asio::awaitable<dom::AgentSession> start(app::App& app, std::string id, std::optional<std::string> check_output) {
    auto schedule = app.store.require<sch::Schedule>(Table::Schedules, id);
    ensure_active(schedule);
    std::optional<dom::Workspace> made; // a worktree this run made, removed again when the run fails
    std::optional<dom::AgentSession> chat;
    std::exception_ptr failure;
    std::string message;
    try {
        // The agent and the target are checked before any branch or worktree is made.
        app.registry.require_enabled(schedule.settings.agentId);
        std::string workspace_id;
        if (const auto* w = std::get_if<sch::WorkspaceTarget>(&schedule.settings.target)) {
            workspace_id = app.store.require<dom::Workspace>(Table::Workspaces, w->workspaceId).id;
        } else {
            made = co_await run_worktree(app, schedule, std::get<sch::NewWorktreeTarget>(schedule.settings.target));
            workspace_id = made->id;
        }
        chat = app.sessions.create_run(app, workspace_id, schedule);
        for (const auto& c : schedule.settings.config)
            app.sessions.send(app, chat->id, agents::session::command::SetConfigOption{c.configId, c.value});
        auto prompt = run_prompt(app, schedule.settings.prompt, chat->id);
        if (check_output)
            append_text(prompt, schedule_checks::prompt_section(*check_output));
        app.sessions.prompt(app, chat->id, std::move(prompt));
        chat = app.store.require<dom::AgentSession>(Table::Sessions, chat->id);
    } catch (const std::exception& e) {
        failure = std::current_exception();
        message = e.what();
    }
    auto now = store::now();
    const bool stopped = failure && host_stopping(app);
    if (stopped)
        log()->info("scheduled run cut by the host's stop schedule={} error={}", schedule.settings.name, message);
    else if (failure)
        log()->warn("scheduled run failed to start schedule={} error={}", schedule.settings.name, message);
    if (failure) {
        if (made) {
            try {
                auto project = app.store.require<dom::Project>(Table::Projects, made->projectId);
                co_await rpc::remove_workspace(app, made->id, true);
                // The run made its branch just now and nothing is on it; left behind, every
                // failed attempt of a frequent schedule would leave one more.
                if (made->branch) {
                    git::Args drop{"branch", "-D", "--", *made->branch};
                    co_await git::git(project.repoPath, std::move(drop));
                }
            } catch (const std::exception& e) {
                log()->warn("removing a failed run's workspace failed schedule={} error={}", schedule.settings.name,
                            e.what());
            }
        }
        if (!stopped)
            edit(app, schedule.id, [&](sch::Schedule& s) { s.lastError = message; });
        std::rethrow_exception(failure);
    }
    // The run has started: what follows is bookkeeping, whose failure is logged, not returned.
    try {
        auto edited = edit(app, schedule.id, [&](sch::Schedule& s) {
            s.lastRunAt = now;
            s.lastRunSessionId = chat->id;
            s.lastError.reset();
        });
        co_await prune_runs(app, std::move(edited));
    } catch (const std::exception& e) {
        log()->warn("recording a started run failed schedule={} session={} error={}", schedule.settings.name,
                    chat->id, e.what());
    }
    co_return *chat;
}

} // namespace mgd::schedules
