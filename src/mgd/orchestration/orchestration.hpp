#pragma once
// Workspaces orchestrated by a chat of another workspace: the link itself, its moves when the
// orchestrating chat is deleted or rolled over, and the reports the host sends the orchestrating
// chat whenever a chat of an orchestrated workspace finishes, fails or needs input.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json.hpp"

namespace mgd::app {
class App;
}

namespace mgd::orchestration {

// The kinds of report, in the order the chat updates pass them.
enum class ReportKind { NeedsInput = 0, Finished = 1, Failed = 2 };

// Sets (none: clears) the chat that orchestrates the workspace; a chat of the workspace itself is
// refused.
mg_proto::domain::Workspace set(app::App& app, std::string_view workspace_id,
                                const std::optional<std::string>& chat_id);
// Drops the links of a deleted chat.
void release_all(app::App& app, std::string_view chat_id);
// Moves the links from the old chat to the new one; the workspaces moved, as stored.
std::vector<mg_proto::domain::Workspace> transfer(app::App& app, std::string_view old_id, std::string_view new_id);
// What a successor is told of the workspaces it now orchestrates; none for an empty list.
std::optional<std::string> ledger(app::App& app, const std::vector<mg_proto::domain::Workspace>& workspaces);
// Reports the chat's change to the chat that orchestrates its workspace, when there is one: sent
// at once, or held while the receiver waits for its session limit to reset.
void report(app::App& app, const mg_proto::domain::AgentSession& chat, ReportKind kind);

// An enumeration's JSON word; empty when it does not write as a string.
template <class E>
std::string json_label(const E& value) {
    auto v = mg_proto::json::to_value(value);
    return v.is_string() ? v.as_string() : std::string();
}

// Whether the chat's changes are reported: a workspace chat that is neither a friend's nor a
// scheduled run.
bool takes_part(const mg_proto::domain::AgentSession& chat);

} // namespace mgd::orchestration
