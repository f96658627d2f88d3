#pragma once
// What the Unity editor is doing for each workspace: the editor the poller last saw, pending open
// and quit requests, and the worktree code's Library copy. In memory only; every change is sent
// to clients as "unityChanged".

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "mg_proto/domain/unity.hpp"

namespace mgd::app {
class App;
}

namespace mgd::unity {

using mg_proto::domain::UnityEditor;
using mg_proto::domain::UnityPlayMode;
using mg_proto::domain::UnityState;
using Edit = std::function<void(UnityState&)>;

// A poll without the editor this long after an open request ends `opening`; a poll still with it
// this long after a quit request ends `quitting`.
inline constexpr std::chrono::seconds opening_window{300};
inline constexpr std::chrono::seconds quitting_window{60};

class UnityMonitor {
public:
    using Clock = std::chrono::steady_clock;

    // `cli` as given; without it, the first regular file named "unity" in a PATH folder.
    explicit UnityMonitor(std::optional<std::filesystem::path> cli);
    // The clock the request windows are measured with (tests move it).
    UnityMonitor(std::optional<std::filesystem::path> cli, std::function<Clock::time_point()> now);

    const std::optional<std::filesystem::path>& cli_path() const { return cli_path_; }

    // A copy; the fresh state when none is recorded (and none is created).
    UnityState state(const std::string& workspace_id) const;
    std::vector<UnityState> states() const;
    bool editor_open(const std::string& workspace_id) const;

    void update(app::App& app, const std::string& workspace_id, const Edit& edit);
    // An open or quit request: its time is recorded (restarting the window), then `edit`.
    void request(app::App& app, const std::string& workspace_id, const Edit& edit);
    // The poller's report of the workspace's editor (none: no editor has its project open).
    void set_editor(app::App& app, const std::string& workspace_id, std::optional<UnityEditor> editor);
    // The recorded editor's play mode; nothing without an editor.
    void set_play_mode(app::App& app, const std::string& workspace_id, std::optional<UnityPlayMode> mode);

private:
    // Under states_mutex_: applies `edit`, sends "unityChanged" when it changed something.
    void edit_locked(app::App& app, const std::string& workspace_id, const Edit& edit);

    const std::optional<std::filesystem::path> cli_path_;
    const std::function<Clock::time_point()> now_;
    mutable std::mutex states_mutex_;
    std::map<std::string, UnityState> states_;
    mutable std::mutex requests_mutex_;
    std::map<std::string, Clock::time_point> request_times_;
};

// The daemon's monitor, made once at start-up; none before.
std::shared_ptr<UnityMonitor> monitor();
// Makes the daemon's monitor and routes the worktree code's Library edits to it.
std::shared_ptr<UnityMonitor> install_monitor(std::optional<std::filesystem::path> cli);

// The first regular file (links followed) named "unity" in the folders of `path_value`.
std::optional<std::filesystem::path> find_cli(const char* path_value);

} // namespace mgd::unity
