/*
 * Creates agent sessions, tells whether one is busy, and settles the fields that depend on a
 * change of activity. finish_update compares the session before and after a change, so it has to
 * run once the other fields are final.
 */
#include "mg_proto/domain/session.hpp"

namespace mg_proto::domain {

AgentSession new_session(std::string id, std::string agentId, std::optional<std::string> workspaceId,
                         std::optional<std::string> accountId, std::int64_t now) {
    AgentSession s;
    s.id = std::move(id);
    s.agentId = std::move(agentId);
    s.workspaceId = std::move(workspaceId);
    s.accountId = std::move(accountId);
    s.title = std::string(new_chat_title);
    s.activity = AgentActivity::Idle;
    s.createdAt = now;
    s.lastActivityAt = now;
    return s;
}

// Queued prompts, running subagents or background tasks keep even an Idle or Error session busy.
bool is_busy(const AgentSession& s) {
    switch (s.activity) {
    case AgentActivity::Working:
    case AgentActivity::NeedsInput:
    case AgentActivity::Monitoring: return true;
    case AgentActivity::Idle:
    case AgentActivity::Error: break;
    }
    return !s.queuedPrompts.empty() || !s.runningSubagents.empty() || !s.backgroundTasks.empty();
}

void finish_update(const AgentSession& before, AgentSession& after, std::int64_t now) {
    after.lastActivityAt = now;
    auto resting = [](AgentActivity a) {
        return a == AgentActivity::Idle || a == AgentActivity::Monitoring || a == AgentActivity::Error;
    };
    auto in_turn = [](AgentActivity a) { return a == AgentActivity::Working || a == AgentActivity::NeedsInput; };
    // Monitoring to Working starts a new turn; Working to NeedsInput stays in the same one and
    // keeps its start time.
    if (resting(before.activity) && in_turn(after.activity)) {
        after.turnStartedAt = now;
        after.turnStopped = false;
    }
    // Only the step from not busy to busy brings a session back from the archive.
    if (!is_busy(before) && is_busy(after)) {
        after.archived = false;
        after.retired = false;
    }
}

} // namespace mg_proto::domain
