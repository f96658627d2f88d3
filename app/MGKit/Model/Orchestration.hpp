#pragma once
// Who orchestrates whom, as the views show it: a workspace's orchestrator chat, how many
// workspaces the chats of a workspace orchestrate, the one-line summaries, and the symbol of
// an idle chat tab. Read-only queries over the host model's current tables.

#include <optional>
#include <string>

#include "MGKit/Model/HostModel.hpp"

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
std::string delegatedSummary(int count);
std::string trackedSummary(const std::string& projectName);

} // namespace mgkit
