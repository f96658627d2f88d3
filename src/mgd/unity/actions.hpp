#pragma once
// The project side of the Unity integration (finding Unity projects, a workspace's Unity folder)
// and the editor actions clients ask for: open, quit and play mode.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/unity.hpp"

namespace mgd::app {
class App;
}

namespace mgd::unity {

// How long a quit waits for the editor to end before it counts as declined.
inline constexpr std::chrono::seconds quit_wait{5};

// Brings every stored project's Unity fields up to date with its folder ("projectChanged" for
// each one that changed). Throws the first store error.
void detect_projects(app::App& app);

// The workspace's folder joined with its project's Unity project folder.
std::filesystem::path workspace_project_dir(app::App& app, const std::string& workspace_id);
std::filesystem::path require_cli();
mg_proto::domain::UnityEditor require_editor(const std::string& workspace_id);

// Marks the workspace opening and starts the tool's open command in the background.
void open(const std::shared_ptr<app::App>& app, const std::string& workspace_id);
// Ends the editor that has the workspace's project open.
boost::asio::awaitable<void> quit(app::App& app, std::string workspace_id);
// Asks the editor with `pid` to end (SIGTERM) when that process is still a Unity editor, and
// waits up to quit_wait for it to go; an editor still running then declined.
boost::asio::awaitable<void> terminate(std::uint32_t pid);
boost::asio::awaitable<void> set_play_mode(app::App& app, std::string workspace_id,
                                           mg_proto::domain::UnityPlayMode wanted);

} // namespace mgd::unity
