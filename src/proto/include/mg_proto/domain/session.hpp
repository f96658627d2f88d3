#pragma once
// The record of one chat: a conversation between the user and one agent process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/alarms.hpp"
#include "mg_proto/domain/draft.hpp"
#include "mg_proto/friends/access.hpp"
#include "mg_proto/domain/fork_context.hpp"
#include "mg_proto/domain/modes.hpp"
#include "mg_proto/domain/queued_prompt.hpp"
#include "mg_proto/domain/usage.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class AgentActivity { Idle, Working, NeedsInput, Monitoring, Error };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::AgentActivity, "idle", "working", "needsInput", "monitoring", "error");

namespace mg_proto::domain {

inline constexpr std::string_view new_chat_title = "New chat";

struct AgentSession {
    std::string id;
    std::optional<std::string> workspaceId;
    std::string agentId;
    std::optional<std::string> acpSessionId;
    std::string title;
    AgentActivity activity = AgentActivity::Idle;
    std::optional<std::string> modeId;
    std::vector<AgentMode> modes;
    std::vector<ConfigOption> configOptions;
    std::optional<SessionUsage> usage;
    std::vector<QueuedPrompt> queuedPrompts;
    std::vector<RunningSubagent> runningSubagents;
    std::vector<BackgroundTask> backgroundTasks;
    std::optional<ForkContext> pendingFork;
    std::optional<ChatDraft> draft;
    std::optional<std::int64_t> turnStartedAt;
    std::optional<friends::FriendOrigin> friend_; // "friend"
    bool unread = false;
    std::int64_t lastActivityAt = 0;
    std::int64_t createdAt = 0;
    std::optional<std::string> scheduleId;
    bool archived = false;
    bool retired = false;
    std::optional<std::int64_t> interruptedAt;
    bool turnStopped = false;
    bool sleeping = false;
    std::vector<AgentAlarm> alarms;
    std::optional<std::string> accountId;
    std::optional<LimitRetry> limitRetry;
    bool orchestrator = false;

    static constexpr std::string_view json_name = "AgentSession";
    static auto json_fields() {
        using namespace json::fields;
        using S = AgentSession;
        // configOptions .. draft default when absent (a short array form stops being refused
        // before them); null is still refused in the four lists. Strict readers need configOptions.
        return std::tuple{required("id", &S::id),
                          optional("workspaceId", &S::workspaceId),
                          required("agentId", &S::agentId),
                          optional("acpSessionId", &S::acpSessionId),
                          required("title", &S::title),
                          required("activity", &S::activity),
                          optional("modeId", &S::modeId),
                          required("modes", &S::modes),
                          lax("configOptions", &S::configOptions),
                          defaulted("usage", &S::usage),
                          defaulted("queuedPrompts", &S::queuedPrompts),
                          defaulted("runningSubagents", &S::runningSubagents),
                          defaulted("backgroundTasks", &S::backgroundTasks),
                          defaulted("pendingFork", &S::pendingFork),
                          defaulted("draft", &S::draft),
                          optional("turnStartedAt", &S::turnStartedAt),
                          optional("friend", &S::friend_),
                          required("unread", &S::unread),
                          required("lastActivityAt", &S::lastActivityAt),
                          required("createdAt", &S::createdAt),
                          optional("scheduleId", &S::scheduleId),
                          required("archived", &S::archived),
                          required("retired", &S::retired),
                          optional("interruptedAt", &S::interruptedAt),
                          required("turnStopped", &S::turnStopped),
                          required("sleeping", &S::sleeping),
                          required("alarms", &S::alarms),
                          optional("accountId", &S::accountId),
                          optional("limitRetry", &S::limitRetry),
                          required("orchestrator", &S::orchestrator)};
    }
    friend bool operator==(const AgentSession&, const AgentSession&) = default;
};

// A new chat: titled "New chat", idle, created and last active at `now`, all lists empty.
AgentSession new_session(std::string id, std::string agentId, std::optional<std::string> workspaceId,
                         std::optional<std::string> accountId, std::int64_t now);

// Working, waiting for input or monitoring, or holding queued prompts, subagents or background tasks.
bool is_busy(const AgentSession& session);

// What every edit of a chat through the daemon's update ends with, given the chat before the edit:
// it was active at `now`; a turn that begins (from idle, monitoring or error to working or
// needsInput) starts at `now` and is no longer stopped; a chat that becomes busy is taken out of
// the archive.
void finish_update(const AgentSession& before, AgentSession& after, std::int64_t now);

} // namespace mg_proto::domain
