/*
 * Finds the pull request of a workspace's branch through the forge's tool and stores it when it
 * differs from the one known. run joins three endless loops: due_checks and push_checks request
 * workspace ids through app.pull_requests, and serve receives them and spawns a lookup for each.
 * look_up waits for a permit, reads the workspace, asks find and passes the answer to save. The
 * branch asked about travels along, because the workspace can change while the tool runs.
 */
#include "mgd/pull_requests/lookup.hpp"

#include <exception>
#include <map>
#include <stdexcept>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/app/app.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/pull_requests/cli.hpp"
#include "mgd/pull_requests/forge.hpp"

namespace mgd::pull_requests {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using store::Table;

namespace {

auto log() { return logging::get("mgd::pull_requests"); }

// Rethrowing is the only way to reach the text behind an exception_ptr. `e` must not be null.
std::string message_of(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown error";
    }
}

// The time is compared too, so a request that was merely updated counts as changed and is stored
// again.
bool same_request(const dom::PullRequest& a, const dom::PullRequest& b) {
    return a.number == b.number && a.url == b.url && a.state == b.state && a.provider == b.provider &&
           a.updatedAt == b.updatedAt;
}

} // namespace

// ---- filters

std::vector<dom::Workspace> branch_workspaces(const std::vector<dom::Workspace>& all) {
    std::vector<dom::Workspace> out;
    for (const auto& w : all)
        if (!w.isMain && w.branch)
            out.push_back(w);
    return out;
}

bool recently_active(const dom::Workspace& workspace, std::int64_t now) {
    // The bound is strict: activity exactly recent_ms ago no longer counts as recent.
    return workspace.lastActivityAt > now - recent_ms;
}

bool is_due(const dom::Workspace& workspace, std::int64_t now) {
    if (workspace.isMain || !workspace.branch)
        return false;
    // With no request known, one may still be opened, but only a workspace in recent use is worth
    // asking about.
    if (!workspace.pullRequest)
        return recently_active(workspace, now);
    // Merged and closed requests are not checked periodically any more; open and draft ones are,
    // however long the workspace has been idle.
    auto s = workspace.pullRequest->state;
    return s == dom::PullRequestState::Open || s == dom::PullRequestState::Draft;
}

bool eligible(const dom::Workspace& workspace, const dom::Project& project) {
    if (!workspace.branch || !project.isGit || workspace.isMain)
        return false;
    // The default branch itself is left out. When the project has no known default branch, nothing
    // is excluded here.
    return !(project.defaultBranch && *project.defaultBranch == *workspace.branch);
}

// ---- storing

bool apply_found(dom::Workspace& workspace, const std::string& branch, const std::optional<dom::PullRequest>& found) {
    // The workspace may have moved to another branch, or to none, since the lookup began; an
    // answer for the old branch must not be stored on it.
    if (workspace.branch != branch)
        return false;
    // The comparison of contents is reached only when both sides have a value or both lack one, so
    // with `found` set the dereference is valid. An empty `found` clears a stored request.
    bool differ = workspace.pullRequest.has_value() != found.has_value() ||
                  (found && !same_request(*workspace.pullRequest, *found));
    if (differ)
        workspace.pullRequest = found;
    return differ;
}

// Returns what the store holds afterwards, which is not `found` when the branch has changed in the
// meantime.
std::optional<dom::PullRequest> save(app::App& app, const std::string& workspace_id, const std::string& branch,
                                     const std::optional<dom::PullRequest>& found) {
    std::optional<dom::PullRequest> stored;
    bool changed = false;
    // The check of the branch and the change happen inside one store update. The callback returns
    // the workspace only if something differed, and nothing otherwise.
    app.write_workspace([&]() -> std::optional<dom::Workspace> {
        auto workspace = app.store.update<dom::Workspace>(
            Table::Workspaces, workspace_id, [&](dom::Workspace& w) { changed = apply_found(w, branch, found); });
        stored = workspace.pullRequest;
        if (!changed)
            return std::nullopt;
        return workspace;
    });
    if (changed)
        log()->info("pull request changed workspace={} branch={} pull_request={}", workspace_id, branch,
                    mg_proto::json::to_text(stored));
    return stored;
}

// ---- looking up

asio::awaitable<std::optional<dom::PullRequest>> find(std::shared_ptr<app::App> app, dom::Project project,
                                                      std::string branch) {
    const std::filesystem::path repo = project.repoPath;
    std::optional<std::string> url;
    try {
        git::Args args{"remote", "get-url", "origin"};
        url = co_await git::git(repo, std::move(args));
    } catch (const std::exception&) {
        // git's own text says nothing the user can act on here.
    }
    // Reached with no value when git failed for whatever reason, so all those cases give this one
    // message.
    if (!url)
        throw std::runtime_error("no origin remote");

    if (provider(*url) == dom::PullRequestProvider::Github) {
        // All states are asked for, as a merged or closed request is wanted too, and one result is
        // enough because parse_github takes only the first.
        std::vector<std::string> args{"pr",     "list",
                                      "--head", branch,
                                      "--state", "all",
                                      "--json", "number,url,state,isDraft,mergedAt,closedAt,updatedAt",
                                      "--limit", "1"};
        std::string program = app->args.gh_cli;
        std::string output = co_await run_cli(std::move(program), repo, std::move(args));
        co_return parse_github(output);
    }
    // The counterpart for the other tool: `--all` includes merged and closed requests, and one per
    // page suffices.
    std::vector<std::string> args{"mr", "list", "--source-branch", branch, "--all", "--output", "json", "--per-page", "1"};
    std::string program = app->args.glab_cli;
    std::string output = co_await run_cli(std::move(program), repo, std::move(args));
    co_return parse_gitlab(output);
}

// A failure of find comes back as text inside the Lookup, together with the stored request. A
// missing workspace or project, or an error while saving, is thrown to the caller.
asio::awaitable<Lookup> look_up(std::shared_ptr<app::App> app, std::string workspace_id, Trigger trigger) {
    // Waiting for the permit comes before the reads, so the workspace is seen as it is when the
    // lookup really starts. The permit is a local and lives until the coroutine ends.
    auto permit = co_await app->pull_requests.permits.acquire();
    app->pull_requests.started(workspace_id);

    auto workspace = app->store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    auto project = app->store.get<dom::Project>(Table::Projects, workspace.projectId);
    if (!project)
        throw store::NotFound(Table::Projects, workspace.projectId);
    // An ineligible workspace gets an empty answer; the stored request is neither read nor
    // cleared.
    if (!eligible(workspace, *project))
        co_return Lookup{};

    const std::string branch = *workspace.branch;
    std::optional<dom::PullRequest> found;
    std::exception_ptr failure;
    try {
        found = co_await find(app, *project, branch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::string why = message_of(failure);
        // `warn` decides whether the project-wide line is written. When it is not, only a lookup
        // triggered as a refresh leaves a line, so repeated background failures stay quiet.
        if (app->pull_requests.warn(project->id))
            log()->info("no pull request status project={} error={}", project->name, why);
        else if (trigger == Trigger::Refresh)
            log()->info("pull request refresh failed workspace={} error={}", workspace_id, why);
        // The tool may have run for seconds, so the stored request is read again; if the workspace
        // is gone by now, the copy from the start serves.
        auto current = app->store.get<dom::Workspace>(Table::Workspaces, workspace_id);
        co_return Lookup{current ? current->pullRequest : workspace.pullRequest, std::move(why)};
    }
    // A success ends the warned state of the project before the answer is stored.
    app->pull_requests.clear_warning(project->id);
    co_return Lookup{save(*app, workspace_id, branch, found), std::nullopt};
}

// ---- the background checks

void request_due(app::App& app) {
    auto workspaces = app.store.all<dom::Workspace>(Table::Workspaces);
    const auto now = store::now();
    for (const auto& w : workspaces)
        if (is_due(w, now))
            app.pull_requests.request(w.id);
}

// Detects pushes by comparing the commit of each recent branch's remote-tracking ref with the one
// seen in the round before. The ref is read from the local repository, without a network call.
asio::awaitable<void> request_pushed(std::shared_ptr<app::App> app) {
    std::map<std::string, dom::Project> projects;
    for (auto& p : app->store.all<dom::Project>(Table::Projects))
        projects.emplace(p.id, std::move(p));
    auto workspaces = branch_workspaces(app->store.all<dom::Workspace>(Table::Workspaces));
    const auto now = store::now();
    for (const auto& w : workspaces) {
        if (!recently_active(w, now))
            continue;
        auto project = projects.find(w.projectId);
        if (project == projects.end())
            continue;
        std::optional<std::string> commit;
        try {
            git::Args args{"rev-parse", "--verify", "--quiet", "refs/remotes/origin/" + *w.branch};
            commit = co_await git::git(project->second.repoPath, std::move(args));
        } catch (const std::exception&) {
            // No such remote branch (or no git): counted as no commit.
        }
        // The exchange also runs when git found no commit, so a vanished remote branch is
        // recorded. An empty reply gives nothing to compare and requests nothing; a reply equal to
        // the new commit requests nothing either.
        auto previous = app->pull_requests.exchange_remote_head(w.id, commit);
        if (previous && *previous != commit)
            app->pull_requests.request(w.id);
    }
}

namespace {

// The Lookup is dropped, since look_up has already stored and logged what matters. What lands in
// the handler is, for example, a workspace deleted while its id was queued.
asio::awaitable<void> queued_lookup(std::shared_ptr<app::App> app, std::string workspace_id) {
    try {
        co_await look_up(app, workspace_id);
    } catch (const std::exception& e) {
        log()->debug("pull request lookup failed workspace={} error={}", workspace_id, e.what());
    }
}

asio::awaitable<void> serve(std::shared_ptr<app::App> app, Receiver receiver) {
    auto ex = co_await asio::this_coro::executor;
    for (;;) {
        auto ids = co_await receiver.receive();
        // Lookups are spawned, not awaited, so a slow one does not hold up the next batch; the
        // permits in look_up are what limits them.
        for (auto& id : ids)
            asio::co_spawn(ex, queued_lookup(app, std::move(id)), asio::detached);
    }
}

// The next moment on the grid start + k * period that lies ahead; missed ones are skipped.
asio::steady_timer::time_point next_tick(asio::steady_timer::time_point last, std::chrono::seconds period) {
    // With a period of 3 s, last = 10 and now = 17.5, the steps are 13, 16, 19, and 19 is
    // returned.
    auto next = last + period;
    const auto now = asio::steady_timer::clock_type::now();
    while (next <= now)
        next += period;
    return next;
}

asio::awaitable<void> due_checks(std::shared_ptr<app::App> app) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    auto at = asio::steady_timer::clock_type::now();
    for (;;) {
        // An exception caught here costs one round only; uncaught it would end the loop.
        try {
            request_due(*app);
        } catch (const std::exception& e) {
            log()->warn("periodic pull request check failed error={}", e.what());
        }
        at = next_tick(at, due_check_period);
        timer.expires_at(at);
        co_await timer.async_wait(asio::use_awaitable);
    }
}

// The round is awaited before the next tick is computed, so rounds never overlap; one that
// outlasts the period skips the ticks it missed.
asio::awaitable<void> push_checks(std::shared_ptr<app::App> app) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    auto at = asio::steady_timer::clock_type::now();
    for (;;) {
        try {
            co_await request_pushed(app);
        } catch (const std::exception& e) {
            log()->warn("push check failed error={}", e.what());
        }
        at = next_tick(at, push_check_period);
        timer.expires_at(at);
        co_await timer.async_wait(asio::use_awaitable);
    }
}

} // namespace

asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    using namespace asio::experimental::awaitable_operators;
    auto receiver = app->pull_requests.take_receiver(co_await asio::this_coro::executor);
    // The operator waits for all three loops. An exception that escapes one of them cancels the
    // others and leaves run.
    co_await (serve(app, std::move(receiver)) && due_checks(app) && push_checks(app));
}

} // namespace mgd::pull_requests
