/*
 * Adds folders as projects and turns plain folders into git projects once they become
 * repositories. add resolves the folder, asks git about it and stores a project with its main
 * workspace. upgrade_if_git does the later conversion, called by require_git when an operation
 * needs git and by run_upgrades every few seconds for all plain projects. Git is awaited before a
 * lock is taken, never while one is held.
 */
#include "mgd/projects/projects.hpp"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/app/app.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/projects/edits.hpp"
#include "mgd/text/text.hpp"
#include "mgd/unity/find_project.hpp"

namespace mgd::projects {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

namespace {

struct Found {
    fs::path folder;
    bool is_git = false;
};

// Compares exact text, so the argument must have the form add stores in repoPath.
std::optional<dom::Project> stored_for(app::App& app, const std::string& folder_text) {
    for (auto& p : app.store.all<dom::Project>(Table::Projects))
        if (p.repoPath == folder_text)
            return std::move(p);
    return std::nullopt;
}

std::string folder_name(const fs::path& folder) {
    auto name = folder.filename();
    // The file-system root has no last component; it goes by its path.
    return text::utf8_lossy(name.empty() ? folder.native() : name.native());
}

} // namespace

std::string message_name(const dom::Project& project) {
    return project.displayName ? *project.displayName : project.name;
}

asio::awaitable<dom::Project> add(app::App& app, std::string path) {
    fs::path canonical = os::canonical_or_throw(path);
    std::error_code ec;
    // With the error code given, a failed check counts as "not a folder" and does not throw a
    // filesystem error.
    if (!fs::is_directory(canonical, ec))
        throw std::runtime_error(canonical.string() + " is not a folder");

    Found found{canonical, false};
    try {
        // The repository's top replaces the given folder: adding /work/app/src inside the
        // repository /work/app yields the project /work/app.
        found.folder = co_await git::repo_root(canonical);
        found.is_git = true;
    } catch (const std::exception&) {
        // Outside every repository: a plain folder.
    }
    const std::string folder_text = text::utf8_lossy(found.folder.native());
    // Adding a known folder again returns its project unchanged, before any further git call.
    if (auto existing = stored_for(app, folder_text))
        co_return std::move(*existing);

    std::optional<std::string> unity_project = unity::find_project(found.folder);
    std::optional<std::string> default_branch, current_branch;
    if (found.is_git) {
        default_branch = co_await git::default_branch(found.folder);
        current_branch = co_await git::current_branch(found.folder);
    }

    dom::Project project;
    project.id = store::new_id();
    project.name = folder_name(found.folder);
    project.emojiSource = dom::EmojiSource::Pending;
    project.repoPath = folder_text;
    project.isGit = found.is_git;
    project.defaultBranch = default_branch;
    project.isUnity = unity_project.has_value();
    project.unityProject = unity_project;
    project.createdAt = store::now();
    {
        // A second add of the same folder may have stored it while git ran.
        std::lock_guard lock(app.projects.adding);
        // The check and the save share one lock, so the later of two adds finds the project of the
        // earlier. Nothing is awaited inside, as a coroutine may resume on a thread that does not
        // own the mutex.
        if (auto existing = stored_for(app, folder_text))
            co_return std::move(*existing);
        // Taken after `adding`; code that needs both locks must keep this order to avoid a
        // deadlock.
        std::lock_guard records(app.projects.records);
        app.save_project(project);
    }
    // Reached just by the add that stored the project, so a racing add makes no second main
    // workspace. A plain folder's branch is absent here until upgrade_if_git fills it in.
    app.save_workspace(new_workspace(project.id, current_branch, found.folder, true, dom::WorkspaceStatus::Done));
    // Stored, the project's "projectChanged" wakes the emoji picker; it is not queued.
    co_return project;
}

asio::awaitable<dom::Project> require_git(app::App& app, std::string project_id, std::string purpose) {
    auto stored = app.store.get<dom::Project>(Table::Projects, project_id);
    if (!stored)
        throw store::NotFound(Table::Projects, project_id);
    // Tried first, so a folder that became a repository a moment ago is accepted without waiting
    // for run_upgrades. `purpose` is the subject of "needs git" in the message below.
    auto project = co_await upgrade_if_git(app, std::move(*stored));
    if (!project.isGit)
        throw std::runtime_error(message_name(project) + " is a plain folder, not a git repository; " + purpose +
                                 " needs git");
    co_return project;
}

asio::awaitable<dom::Project> upgrade_if_git(app::App& app, dom::Project project) {
    if (project.isGit)
        co_return project;
    const fs::path folder = project.repoPath;
    std::error_code ec;
    // This cheap test comes first because the check repeats every few seconds for each plain
    // project. Any kind of entry named ".git" will do; repo_root gives the real answer.
    if (!fs::exists(fs::symlink_status(folder / ".git", ec)))
        co_return project;
    fs::path root;
    try {
        root = co_await git::repo_root(folder);
    } catch (const std::exception&) {
        co_return project;
    }
    // A ".git" inside another repository's tree does not make the folder a repository's top.
    if (root != folder)
        co_return project;
    // Both branches are read before edit, whose callback runs under a lock and cannot await.
    std::string default_branch = co_await git::default_branch(folder);
    std::string current_branch = co_await git::current_branch(folder);

    auto upgraded = edit(app, project.id, [&](dom::Project& p) {
        p.isGit = true;
        p.defaultBranch = default_branch;
    });
    for (const auto& w : app.store.all<dom::Workspace>(Table::Workspaces)) {
        if (w.projectId != upgraded.id)
            continue;
        app.edit_workspace(w.id, [&](dom::Workspace& u) {
            u.branch = current_branch;
            u.isMain = true;
        });
    }
    logging::get("mgd::projects")->info("plain folder became a git repository project={}", upgraded.name);
    co_return upgraded;
}

asio::awaitable<void> upgrade_all(app::App& app) {
    for (auto& project : app.store.all<dom::Project>(Table::Projects))
        if (!project.isGit)
            co_await upgrade_if_git(app, std::move(project));
}

asio::awaitable<void> run_upgrades(std::shared_ptr<app::App> app) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        try {
            co_await upgrade_all(*app);
        } catch (const std::exception& e) {
            // An exception ends the whole pass; the projects not reached get their turn in the
            // next one.
            logging::get("mgd::projects")->warn("plain folder upgrade check failed error={}", e.what());
        }
        // Counted from the previous deadline, not from now: after a pass of one second the wait is
        // two. After a pass of seven seconds the next deadlines have already passed, and passes
        // follow at once until they catch up.
        next += std::chrono::seconds(3);
        timer.expires_at(next);
        // Stands outside the try block, so the exception of a cancelled wait leaves the loop and
        // ends the task.
        co_await timer.async_wait(asio::use_awaitable);
    }
}

} // namespace mgd::projects
