#pragma once
// The lane of a workspace (doing, review, done), derived from its own chats.

#include <string_view>

namespace mgd::app {
class App;
}

namespace mgd::app::status {

// Recomputes the workspace's status and last activity; stores and announces a change; follows
// the orchestrator link when the status changed (a cycle of orchestrated workspaces stops).
void refresh_workspace(app::App& app, std::string_view workspace_id);
// Refreshes the workspace of the chat, when the chat exists and lies in a workspace.
void refresh_orchestrator(app::App& app, std::string_view chat_id);
// Every stored workspace, in stored order; the first failure ends the loop.
void refresh_all(app::App& app);
// A workspace in review with nothing pending (and not kept in review) moves to done.
void leave_workspace(app::App& app, std::string_view workspace_id);

} // namespace mgd::app::status
