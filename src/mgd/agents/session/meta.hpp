#pragma once
// What a chat's agent is told about where it runs: the system note, the context block sent with
// a new chat's first prompt, the "_meta" of "session/new" and "session/load", and the process
// environment; plus the small converters between ACP payloads and the chat's records.

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/fork_context.hpp"
#include "mg_proto/domain/modes.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/json.hpp"
#include "mgd/agents/acp/client_requests.hpp"
#include "mgd/agents/acp/errors.hpp"
#include "mgd/agents/launch_spec.hpp"
#include "mgd/agents/process.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::session {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;

// The three pieces of the system note.
extern const std::string_view away_note;      // any chat but a scheduled run
extern const std::string_view scheduled_note; // a scheduled run
extern const std::string_view workspaces_note;

// A friend's chat: its record has a friend origin.
bool is_friend_chat(const dom::AgentSession& chat);
// A friend's chat with read access only.
bool is_read_only(const dom::AgentSession& chat);

// The away or scheduled-run note, the workspaces note and the chat's orchestrator-role note (from
// App::hooks.orchestrator_note, when set and when it gives one), joined by a blank line.
std::string system_note(app::App& app, const dom::AgentSession& chat);

// $MG_PLUGIN_DIR when set, else the bundled "mossygecko-plugin"; none when neither exists.
std::optional<std::filesystem::path> plugin_dir();
// A leading "---" header up to the next "\n---\n" removed, then white space trimmed.
std::string strip_front_matter(std::string_view skill);

// The <mossygecko-context> block for a new chat's first prompt. Throws "The mossy.gecko plugin
// directory is missing", the skill file's read error, or the system note's error.
std::string mg_context(app::App& app, const dom::AgentSession& chat);

// The "_meta" of "session/new" and "session/load". Throws a store error or the note's error.
json::Value session_meta(app::App& app, const dom::AgentSession& chat);

// The variables added to the agent process's environment: for a chat that is not a friend's, the
// agent variables (MG_DATA, PATH with the helpers first, MG_WORKSPACE_ID, MG_SESSION_ID), then the
// spec's entries in key order; a later entry of a name wins when applied.
Variables process_environment(app::App& app, const dom::AgentSession& chat, const registry::AgentSpec& spec);

// How to start the chat's agent: the launch spec's command and arguments, process_environment, over the
// daemon's environment less its secrets, or over the small allow-listed one for a friend's chat.
ProcessSpec launch_spec(app::App& app, const dom::AgentSession& chat, const registry::AgentSpec& spec);

// The slash commands of an "available_commands_update"; anything but an array gives none.
std::vector<dom::AvailableCommand> available_commands(const json::Value& commands);

// "selected" with the option, or "cancelled" without one.
acp::RequestPermissionResponse permission_response(const std::optional<std::string>& option_id);

// The error's message followed by each nested cause, joined by ": ".
std::string error_chain(const std::exception& error);
// The ACP internal error carrying error_chain(error).
acp::Error internal_error(const std::exception& error);

} // namespace mgd::agents::session

namespace mgd::agents::fork {

// One Markdown text per message: "## User" or "## Assistant", a blank line, the text, then
// "\n\n[Attached {name}: {path}]" per attachment.
std::vector<std::string> markdown(const std::vector<mg_proto::domain::ForkMessage>& messages);

} // namespace mgd::agents::fork
