#pragma once
// Orchestrator roles of workspaces: setting one (with its checks), the project's orchestrators,
// the label of a role, the note that tells an orchestrator chat its role, and the clean-up when a
// chat that takes a workspace's requests is deleted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgd::app {
class App;
}

namespace mgd::orchestrator_roles {

inline constexpr std::uint64_t min_rollover_tokens = 20000;
inline constexpr std::uint64_t max_rollover_tokens = 800000;
inline constexpr std::string_view notes_panel_title = "Orchestrator notes";

// "no orchestrator", "a general orchestrator" or "an orchestrator: {responsibility}".
std::string role_label(const std::optional<mg_proto::domain::OrchestratorRole>& role);

// Sets (or with none clears) the workspace's role after checking it: a "chat" intake names a chat
// of this workspace, the threshold lies within bounds, no other workspace of the project has the
// same responsibility (or is a second general orchestrator). A chat that asks gets a notice, and
// becomes the orchestrator when it belongs to the workspace and a role was set.
mg_proto::domain::Workspace set(app::App& app, std::string_view workspace_id,
                                std::optional<mg_proto::domain::OrchestratorRole> role,
                                const std::optional<std::string>& by_chat_id);

// The project's workspaces that have a role, by title (stable).
std::vector<mg_proto::domain::Workspace> orchestrators(app::App& app, std::string_view project_id);

// The role note of an orchestrator chat in a workspace with a role; none otherwise.
std::optional<std::string> system_note(app::App& app, const mg_proto::domain::AgentSession& chat);

// A deleted chat no longer takes requests: "chat" intakes naming it become "inbox".
void forget_intake(app::App& app, std::string_view chat_id);

} // namespace mgd::orchestrator_roles
