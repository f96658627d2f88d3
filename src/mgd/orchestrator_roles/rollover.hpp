#pragma once
// An orchestrator chat whose context reached its role's threshold goes on either compacted or in a
// successor chat that takes over its role, its orchestrated workspaces, its held reports and its
// notes panel. The "successors" table keeps who took over from whom.

#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgd::app {
class App;
}

namespace mgd::orchestrator_roles {

// Where the next message for an orchestrator goes, and what to put before it for a new successor.
struct Handover {
    mg_proto::domain::Workspace workspace;
    mg_proto::domain::AgentSession chat;
    std::optional<std::string> introduction;
};

// "Orchestrator" -> "Orchestrator 2", "Orchestrator 2" -> "Orchestrator 3".
std::string successor_title(const std::string& title);

// The chat itself below the threshold (or without usage); else compacts it or moves on to a
// successor. `workspace` must have a role.
Handover roll_over(app::App& app, const mg_proto::domain::Workspace& workspace,
                   const mg_proto::domain::AgentSession& chat);
// The rollover check before a report reaches an orchestrator: none unless the chat is an idle
// orchestrator of a workspace with a role.
std::optional<Handover> report_handover(app::App& app, std::string_view chat_id);
// The last successor in the chat's chain that still exists; none for a chat never rolled over.
std::optional<mg_proto::domain::AgentSession> current_successor(app::App& app, std::string_view chat_id);
// Moves the old chat's newest notes panel to the successor; its text for the introduction.
std::optional<std::string> hand_over_notes(app::App& app, const mg_proto::domain::AgentSession& old_chat,
                                           const mg_proto::domain::AgentSession& successor);

} // namespace mgd::orchestrator_roles
