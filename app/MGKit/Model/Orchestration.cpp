/*
 * Answers the views' questions about orchestration by following ids through the host's tables: a
 * workspace names an orchestrating session, and that session names its own workspace.
 * orchestrator() walks this link forward, while delegatedCount() walks it backward by scanning the
 * workspaces, and orchestrationSummary() joins both with the role's text. isOrchestratorChat()
 * builds on canBeOrchestratorChat() and decides a tab's symbol and label. An id that is missing
 * from its table counts as no link, not as an error.
 */
#include "MGKit/Model/Orchestration.hpp"

#include <algorithm>

#include "MGKit/Records/Sessions.hpp"

namespace mgkit {

namespace {
// Trailing slashes go first, otherwise the text after the last slash would be empty: "/work/app/"
// becomes "/work/app" and gives "app". A path with no slash is returned whole.
std::string folderName(const std::string& path) {
    auto p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}
} // namespace

std::string Orchestrator::summary() const {
    std::string out = "Orchestrated by " + session.title;
    if (workspace) out += " in " + (workspace->branch ? *workspace->branch : folderName(workspace->worktreePath));
    return out;
}

// Empty when the workspace names no orchestrator or the named session is not in the table. A
// session whose own workspace is unknown still gives a result, and summary() then leaves out the "
// in" part.
std::optional<Orchestrator> orchestrator(const HostModel& host, const Workspace& workspace) {
    if (!workspace.orchestratorSessionId) return std::nullopt;
    auto s = host.sessions().find(*workspace.orchestratorSessionId);
    if (s == host.sessions().end()) return std::nullopt;
    Orchestrator out{s->second, std::nullopt};
    if (s->second.workspaceId)
        if (auto w = host.workspaces().find(*s->second.workspaceId); w != host.workspaces().end()) out.workspace = w->second;
    return out;
}

// If workspaces B and C both name a session that lives in A, the count for A is 2. A session
// without a workspace is never counted, because an empty optional equals no string.
int delegatedCount(const HostModel& host, const std::string& workspaceId) {
    int n = 0;
    for (const auto& [id, w] : host.workspaces()) {
        if (!w.orchestratorSessionId) continue;
        auto s = host.sessions().find(*w.orchestratorSessionId);
        if (s != host.sessions().end() && s->second.workspaceId == workspaceId) ++n;
    }
    return n;
}

std::string delegatedSummary(int count) { return std::to_string(count) + " delegated"; }
std::string trackedSummary(const std::string& projectName) { return "Tracked, lives in " + projectName; }

std::string orchestrationSummary(const HostModel& host, const Workspace& workspace) {
    std::vector<std::string> parts;
    if (workspace.orchestratorRole)
        parts.push_back(summary(*workspace.orchestratorRole).toStdString());
    if (auto o = orchestrator(host, workspace)) parts.push_back(o->summary());
    // A count of zero adds no part, so a workspace with no role, orchestrator or delegates ends up
    // with an empty string.
    if (auto n = delegatedCount(host, workspace.id); n > 0) parts.push_back(delegatedSummary(n));
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

bool canBeOrchestratorChat(const HostModel& host, const AgentSession& session) {
    if (!session.workspaceId) return false;
    auto w = host.workspaces().find(*session.workspaceId);
    return w != host.workspaces().end() && w->second.orchestratorRole.has_value();
}

bool isOrchestratorChat(const HostModel& host, const AgentSession& session) {
    return session.orchestrator && canBeOrchestratorChat(host, session);
}

std::string idleChatSymbol(const HostModel& host, const std::string& sessionId) {
    auto s = host.sessions().find(sessionId);
    return s != host.sessions().end() && isOrchestratorChat(host, s->second) ? orchestratorSymbol : chatTabSymbol;
}

std::string chatTabStateLabel(const HostModel& host, const AgentSession& session) {
    auto out = stateStack(session).label();
    if (isOrchestratorChat(host, session)) out += out.empty() ? "Orchestrator" : ", Orchestrator";
    return out;
}

std::vector<SidebarSubagent> sidebarSubagents(const HostModel& host, const std::vector<AgentSession>& chats) {
    std::vector<const AgentSession*> all;
    for (const auto& c : chats) all.push_back(&c);
    // The pointers refer to elements of chats, which outlive this call. The vector's element type
    // selects the other overload, so this does not recurse.
    return sidebarSubagents(host, std::move(all));
}

std::vector<SidebarSubagent> sidebarSubagents(const HostModel& host, std::vector<const AgentSession*> sorted) {
    // Only the chats running subagents are sorted: of thousands, few or none are.
    std::erase_if(sorted, [](const AgentSession* c) { return !c->workspaceId || c->runningSubagents.empty(); });
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AgentSession* a, const AgentSession* b) { return a->createdAt < b->createdAt; });
    std::vector<SidebarSubagent> out;
    for (const auto* c : sorted) {
        if (!c->workspaceId) continue;
        for (const auto& s : c->runningSubagents) out.push_back({host.id(), *c->workspaceId, c->id, s.id, s.title});
    }
    return out;
}

} // namespace mgkit
