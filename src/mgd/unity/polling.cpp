/*
 * Matches the editors reported by the command-line tool with the workspaces in the store and hands
 * the result to the monitor. run() is the endless loop: it awaits one poll() at a time, logs a
 * failure and waits for the next tick, so polls never overlap. poll() collects the Unity folders
 * first, asks the tool once for all running instances, then reports workspace by workspace.
 */
#include "mgd/unity/polling.hpp"

#include <map>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/server/error_text.hpp"
#include "mgd/unity/cli.hpp"
#include "mgd/unity/monitor.hpp"

namespace mgd::unity {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using store::Table;

namespace {

struct Target {
    std::string workspace_id;
    fs::path folder;
};

// Component-wise, so a trailing separator or a "." part makes no difference.
bool same_folder(const fs::path& a, const fs::path& b) {
    // Compares text only: links are not resolved and ".." is kept, so "/w/x/../y" and "/w/y"
    // differ, while "/w/y/" and "/w/./y" are equal.
    auto components = [](const fs::path& p) {
        std::vector<std::string> out;
        for (const auto& part : p)
            if (!part.empty() && part != ".")
                out.push_back(part.string());
        return out;
    };
    return components(a) == components(b);
}

} // namespace

boost::asio::awaitable<void> poll(app::App& app, fs::path cli) {
    std::map<std::string, dom::Project> projects;
    for (auto& p : app.store.all<dom::Project>(Table::Projects)) {
        std::string id = p.id;
        projects.emplace(std::move(id), std::move(p));
    }
    std::vector<Target> targets;
    for (const auto& w : app.store.all<dom::Workspace>(Table::Workspaces)) {
        auto it = projects.find(w.projectId);
        if (it == projects.end() || !it->second.unityProject)
            continue;
        const auto& sub = *it->second.unityProject;
        targets.push_back({w.id, sub.empty() ? fs::path(w.worktreePath) : fs::path(w.worktreePath) / sub});
    }
    // Without a Unity workspace the tool is not started at all.
    if (targets.empty())
        co_return;
    Args args{"status"};
    auto status = co_await cli_json<StatusData>(cli, std::move(args));
    auto m = monitor();
    if (!m)
        co_return;
    for (const auto& t : targets) {
        const EditorInstance* found = nullptr;
        for (const auto& instance : status.instances)
            if (same_folder(instance.project, t.folder)) {
                // Points into `status`, which lives in the coroutine frame and so outlasts the
                // co_await below.
                found = &instance;
                break;
            }
        std::optional<dom::UnityEditor> editor;
        if (found) {
            auto mode = co_await play_mode(cli, t.folder);
            editor = dom::UnityEditor{found->pid, found->version, found->state, mode};
        }
        // Reported even when no instance matched: the empty value is how the monitor learns that
        // an editor has closed, and what lets an open request run out.
        m->set_editor(app, t.workspace_id, std::move(editor));
    }
}

boost::asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    auto m = monitor();
    if (!m || !m->cli_path())
        co_return;
    const fs::path cli = *m->cli_path();
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        std::string error;
        try {
            co_await poll(*app, cli);
        } catch (const std::exception& e) {
            error = server::error_chain(e);
        }
        if (!error.empty())
            logging::get("mgd::unity")->warn("Unity editor poll failed error={}", error);
        // Missed ticks fire at once until the schedule is caught up.
        next += poll_period;
        // Deadlines follow the schedule, not the end of the poll. If the first poll starts at 0 s
        // and takes 5 s, the deadlines at 2 s and 4 s are already past and their waits return at
        // once.
        timer.expires_at(next);
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
}

} // namespace mgd::unity
