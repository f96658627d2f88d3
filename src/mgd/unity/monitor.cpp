/*
 * Keeps one UnityState per workspace in memory and emits an event when an edit really changes one.
 * Every write ends in edit_locked(): update() takes the lock for it, request() and set_play_mode()
 * go through update(), and set_editor() locks by itself. request() also notes the time, which
 * set_editor() later reads to decide whether an open or quit is still pending. States and request
 * times have a mutex each, held one after the other and never together, so there is no lock order
 * to keep. install_monitor() publishes the process-wide instance and hooks it into the worktree
 * code.
 */
#include "mgd/unity/monitor.hpp"

#include <cstdlib>

#include "mgd/app/app.hpp"
#include "mgd/core/events.hpp"
#include "mgd/worktrees/unity_seam.hpp"

namespace mgd::unity {

namespace fs = std::filesystem;

namespace {

std::mutex installed_mutex;
std::shared_ptr<UnityMonitor> installed;

} // namespace

std::optional<fs::path> find_cli(const char* path_value) {
    if (!path_value)
        return std::nullopt;
    std::string_view rest(path_value);
    for (;;) {
        auto colon = rest.find(':');
        // An empty part stands for the current folder: "/a::/b" is searched as "/a", ".", "/b". In
        // the last part `colon` is npos and substr takes all that is left.
        std::string_view folder = rest.substr(0, colon);
        fs::path candidate = fs::path(folder.empty() ? "." : std::string(folder)) / "unity";
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate;
        if (colon == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

UnityMonitor::UnityMonitor(std::optional<fs::path> cli) : UnityMonitor(std::move(cli), [] { return Clock::now(); }) {}

UnityMonitor::UnityMonitor(std::optional<fs::path> cli, std::function<Clock::time_point()> now)
    : cli_path_(cli ? std::move(cli) : find_cli(std::getenv("PATH"))), now_(std::move(now)) {}

UnityState UnityMonitor::state(const std::string& workspace_id) const {
    std::lock_guard lock(states_mutex_);
    auto it = states_.find(workspace_id);
    return it == states_.end() ? UnityState::fresh(workspace_id) : it->second;
}

std::vector<UnityState> UnityMonitor::states() const {
    std::lock_guard lock(states_mutex_);
    std::vector<UnityState> out;
    for (const auto& [id, s] : states_)
        out.push_back(s);
    return out;
}

bool UnityMonitor::editor_open(const std::string& workspace_id) const {
    std::lock_guard lock(states_mutex_);
    auto it = states_.find(workspace_id);
    return it != states_.end() && it->second.editor.has_value();
}

void UnityMonitor::edit_locked(app::App& app, const std::string& workspace_id, const Edit& edit) {
    // An edit that changes nothing emits no event, but the fresh entry stays and states() lists it
    // from then on.
    auto [it, inserted] = states_.try_emplace(workspace_id, UnityState::fresh(workspace_id));
    UnityState before = it->second;
    edit(it->second);
    // Emitted with states_mutex_ held, which keeps events in the order of the changes. The mutex
    // is not recursive, so neither `edit` nor anything emit() runs synchronously may call back
    // into the monitor's locking methods.
    if (it->second != before)
        app.emit(core::events::make("unityChanged", it->second));
}

void UnityMonitor::update(app::App& app, const std::string& workspace_id, const Edit& edit) {
    std::lock_guard lock(states_mutex_);
    edit_locked(app, workspace_id, edit);
}

void UnityMonitor::request(app::App& app, const std::string& workspace_id, const Edit& edit) {
    {
        std::lock_guard lock(requests_mutex_);
        request_times_[workspace_id] = now_();
    }
    update(app, workspace_id, edit);
}

void UnityMonitor::set_editor(app::App& app, const std::string& workspace_id, std::optional<UnityEditor> editor) {
    std::optional<Clock::duration> since;
    {
        std::lock_guard lock(requests_mutex_);
        if (auto it = request_times_.find(workspace_id); it != request_times_.end())
            since = now_() - it->second;
    }
    bool pending = false;
    {
        std::lock_guard lock(states_mutex_);
        edit_locked(app, workspace_id, [&](UnityState& s) {
            if (editor) {
                s.opening = false;
                // A flag survives only with a recorded request younger than its window. The test
                // is strict: 59 s after a quit request with the editor still seen, `quitting`
                // stays; at 60 s it ends.
                s.quitting = s.quitting && since && *since < quitting_window;
            } else {
                s.opening = s.opening && since && *since < opening_window;
                s.quitting = false;
            }
            s.editor = std::move(editor);
            pending = s.opening || s.quitting;
        });
    }
    // With nothing pending the time has no more use; dropping it keeps an old request from
    // counting for a later flag.
    if (!pending) {
        std::lock_guard lock(requests_mutex_);
        request_times_.erase(workspace_id);
    }
}

void UnityMonitor::set_play_mode(app::App& app, const std::string& workspace_id, std::optional<UnityPlayMode> mode) {
    update(app, workspace_id, [&](UnityState& s) {
        if (s.editor)
            s.editor->playMode = mode;
    });
}

std::shared_ptr<UnityMonitor> monitor() {
    std::lock_guard lock(installed_mutex);
    return installed;
}

std::shared_ptr<UnityMonitor> install_monitor(std::optional<fs::path> cli) {
    auto made = std::make_shared<UnityMonitor>(std::move(cli));
    {
        std::lock_guard lock(installed_mutex);
        installed = made;
    }
    auto& seam = worktrees::unity_seam();
    // The seam's functions hold a plain pointer, not a share; the reference in `installed` keeps
    // the monitor alive for them.
    seam.editor_open = [m = made.get()](app::App&, const std::string& id) { return m->editor_open(id); };
    seam.update = [m = made.get()](app::App& app, const std::string& id, const Edit& edit) { m->update(app, id, edit); };
    return made;
}

} // namespace mgd::unity
