#pragma once
// Who orchestrates whom, as the views show it: a workspace's orchestrator chat, how many
// workspaces the chats of a workspace orchestrate, the one-line summaries, and the symbol of
// an idle chat tab, a chat tab's state label and the running sub-agents listed under sidebar
// rows. Read-only queries over the host model's current tables.

#include <optional>
#include <string>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Sidebar/SidebarItem.hpp"

namespace mgkit {

struct Orchestrator {
    AgentSession session;
    std::optional<Workspace> workspace; // none when the chat has no known workspace
    // "Orchestrated by TITLE", then " in " and the workspace's branch or folder name.
    std::string summary() const;
    friend bool operator==(const Orchestrator&, const Orchestrator&) = default;
};

inline constexpr const char* chatTabSymbol = "sparkles";
inline constexpr const char* orchestratorSymbol = "crown.fill";

std::optional<Orchestrator> orchestrator(const HostModel& host, const Workspace& workspace);
int delegatedCount(const HostModel& host, const std::string& workspaceId);
std::string orchestrationSummary(const HostModel& host, const Workspace& workspace);
bool canBeOrchestratorChat(const HostModel& host, const AgentSession& session);
bool isOrchestratorChat(const HostModel& host, const AgentSession& session);
std::string idleChatSymbol(const HostModel& host, const std::string& sessionId);
// The chat's state words, then "Orchestrator" for an orchestrator chat.
std::string chatTabStateLabel(const HostModel& host, const AgentSession& session);
// The running sub-agents of the chats, oldest chat first (a stable sort, so equal times keep
// the list's order); a chat without a workspace gives none.
std::vector<SidebarSubagent> sidebarSubagents(const HostModel& host, const std::vector<AgentSession>& chats);
std::vector<SidebarSubagent> sidebarSubagents(const HostModel& host, std::vector<const AgentSession*> chats);
std::string delegatedSummary(int count);
std::string trackedSummary(const std::string& projectName);

} // namespace mgkit
