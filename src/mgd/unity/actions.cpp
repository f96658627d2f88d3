/*
 * Finds the Unity folder of stored projects and carries out open, quit and play-mode changes for a
 * workspace's editor. The actions first check their preconditions through the require functions
 * and the monitor's state, and throw a readable reason when one fails. They then run the
 * command-line tool or signal the process, and record progress in the monitor's per-workspace
 * state. Opening goes on in a detached task, while quit and set_play_mode are awaited by their
 * caller.
 */
#include "mgd/unity/actions.hpp"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/server/error_text.hpp"
#include "mgd/unity/cli.hpp"
#include "mgd/unity/find_project.hpp"
#include "mgd/unity/monitor.hpp"

namespace mgd::unity {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using store::Table;

namespace {

auto log() { return logging::get("mgd::unity"); }

// Turns a missing monitor into an exception, so callers can use the reference without a null
// check.
UnityMonitor& the_monitor() {
    auto m = monitor();
    if (!m)
        throw std::runtime_error("the Unity monitor is not running");
    return *m;
}

// Takes its arguments by value, and the app as a shared pointer, because it runs on after open has
// returned.
boost::asio::awaitable<void> open_task(std::shared_ptr<app::App> app, fs::path cli, fs::path dir,
                                       std::string workspace_id) {
    std::string error;
    try {
        Args args{"open", dir.string()};
        co_await cli_json<json::Value>(std::move(cli), std::move(args));
    } catch (const std::exception& e) {
        error = server::error_chain(e);
    }
    if (error.empty()) {
        log()->info("opened Unity project directory={}", dir.string());
        co_return;
    }
    log()->warn("opening Unity project failed error={} directory={}", error, dir.string());
    // Nobody awaits this task, so a failure shows up in the log and as the cleared flag. After
    // success the flag is left as it is here.
    the_monitor().update(*app, workspace_id, [](UnityState& s) { s.opening = false; });
}

std::optional<std::string> read_small(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process is alive (not a zombie) and runs the Unity editor: its name, or its program's file
// name, is "Unity".
bool is_unity_editor(std::uint32_t pid) {
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    auto stat = read_small(proc / "stat");
    if (!stat)
        return false;
    // The stat line reads "pid (name) state ...", and the name may itself hold spaces or
    // parentheses. Searching for the last ")" finds its true end; the state letter stands two
    // characters further on, with Z for a zombie.
    auto close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size() || (*stat)[close + 2] == 'Z')
        return false;
    auto comm = read_small(proc / "comm");
    if (comm && !comm->empty() && comm->back() == '\n')
        comm->pop_back();
    if (comm && *comm == "Unity")
        return true;
    std::error_code ec;
    // A failed read of the link, as when the process has just ended or belongs to another user,
    // counts as not being the editor.
    auto exe = fs::read_symlink(proc / "exe", ec);
    return !ec && exe.filename() == "Unity";
}

// Picks the tool command that leads from current to wanted; an empty result means there is nothing
// to send.
std::string_view command_for(UnityPlayMode current, UnityPlayMode wanted) {
    using M = UnityPlayMode;
    if (current == wanted)
        return {};
    if (wanted == M::Stopped)
        return "editor_stop";
    if (current == M::Stopped && wanted == M::Playing)
        return "editor_play";
    if (current == M::Stopped)
        throw std::runtime_error(std::string("the Unity editor cannot go from ") +
                                 std::string(dom::display_name(current)) + " to " +
                                 std::string(dom::display_name(wanted)));
    // Here both modes differ from Stopped and from each other. The same command serves either
    // direction, so a correct current mode matters.
    return "editor_pause";
}

} // namespace

void detect_projects(app::App& app) {
    for (auto project : app.store.all<dom::Project>(Table::Projects)) {
        auto found = find_project(project.repoPath);
        // Unchanged projects are not saved, which spares clients a needless change event.
        if (found == project.unityProject)
            continue;
        project.isUnity = found.has_value();
        project.unityProject = found;
        app.save_project(project);
    }
}

fs::path workspace_project_dir(app::App& app, const std::string& workspace_id) {
    auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    auto project = app.store.require<dom::Project>(Table::Projects, workspace.projectId);
    if (!project.unityProject)
        throw std::runtime_error("not a Unity project");
    // An empty folder means the project sits at the root of the worktree. Joining an empty path
    // would add a trailing slash to the directory.
    return project.unityProject->empty() ? fs::path(workspace.worktreePath)
                                         : fs::path(workspace.worktreePath) / *project.unityProject;
}

fs::path require_cli() {
    const auto& cli = the_monitor().cli_path();
    if (!cli)
        throw std::runtime_error("the unity CLI is not installed on this host");
    return *cli;
}

dom::UnityEditor require_editor(const std::string& workspace_id) {
    auto state = the_monitor().state(workspace_id);
    if (!state.editor)
        throw std::runtime_error("no Unity editor has this workspace's project open");
    return *state.editor;
}

void open(const std::shared_ptr<app::App>& app, const std::string& workspace_id) {
    fs::path cli = require_cli();
    fs::path dir = workspace_project_dir(*app, workspace_id);
    auto state = the_monitor().state(workspace_id);
    if (state.copyingLibrary)
        throw std::runtime_error("the Library is still being copied into this worktree");
    if (state.editor)
        throw std::runtime_error("the project is already open in Unity");
    // The flag is set before the task starts. In the other order a task that fails quickly could
    // clear it first, and the workspace would stay marked as opening.
    the_monitor().request(*app, workspace_id, [](UnityState& s) { s.opening = true; });
    boost::asio::co_spawn(os::offload::pool(), open_task(app, std::move(cli), std::move(dir), workspace_id),
                          boost::asio::detached);
}

boost::asio::awaitable<void> terminate(std::uint32_t pid) {
    auto job = [pid] {
        // A pid the editor no longer holds may belong to anything: it is not signalled.
        if (!is_unity_editor(pid))
            return;
        if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
            // The process ended between the check and the signal, which is the wanted outcome.
            if (errno == ESRCH)
                return;
            throw std::runtime_error("kill " + std::to_string(pid) + " failed: " + std::strerror(errno));
        }
        const auto until = std::chrono::steady_clock::now() + quit_wait;
        while (std::chrono::steady_clock::now() < until) {
            // Repeating the full check, rather than asking if the pid exists, also counts a zombie
            // or a pid taken over by another program as gone.
            if (!is_unity_editor(pid))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        throw std::runtime_error("the Unity editor did not quit (it may be asking to save changes)");
    };
    // The job sleeps between checks for up to quit_wait, so it runs on the offload pool instead of
    // blocking the caller's thread.
    co_await os::offload::run(std::move(job));
}

boost::asio::awaitable<void> quit(app::App& app, std::string workspace_id) {
    // This is a copy, so the pid stays the same while the coroutine is suspended, even if the
    // monitor's state changes.
    auto editor = require_editor(workspace_id);
    auto& m = the_monitor();
    m.request(app, workspace_id, [](UnityState& s) { s.quitting = true; });
    std::exception_ptr failure;
    try {
        co_await terminate(editor.pid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The editor is still there or could not be signalled, so the mark is withdrawn before the
        // caller sees the error.
        m.update(app, workspace_id, [](UnityState& s) { s.quitting = false; });
        std::rethrow_exception(failure);
    }
}

boost::asio::awaitable<void> set_play_mode(app::App& app, std::string workspace_id, UnityPlayMode wanted) {
    fs::path cli = require_cli();
    fs::path dir = workspace_project_dir(app, workspace_id);
    auto editor = require_editor(workspace_id);
    // An editor that is known but has no play mode gives no starting point for choosing a command.
    if (!editor.playMode)
        throw std::runtime_error("the Unity editor is busy");
    std::string command(command_for(*editor.playMode, wanted));
    if (command.empty())
        co_return;
    std::optional<std::string> no_timeout;
    co_await editor_command<json::Value>(cli, dir, std::move(command), std::move(no_timeout));
    // The mode is asked for again rather than assumed to be the wanted one. When that query fails,
    // the monitor is given no mode.
    auto mode = co_await play_mode(cli, dir);
    the_monitor().set_play_mode(app, workspace_id, mode);
}

} // namespace mgd::unity
