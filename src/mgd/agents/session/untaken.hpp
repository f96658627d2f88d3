#pragma once
// Prompts, reports and resends after a session limit handed to a chat whose agent has not taken
// them yet. The command channel
// lives only in memory, so each such command is also kept in the store under its id (table
// "untaken_turns") from the moment it is handed over until the chat's task takes it: a daemon
// that stops while an agent is still starting finds them again at its next start.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"
#include "mgd/agents/session/command.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::session {

struct UntakenTurn {
    std::string sessionId;
    Contents content;
    // Present for a report turn: the groups it carries and what its journal shows.
    std::optional<std::vector<std::vector<std::string>>> reports;
    std::optional<std::string> label;
    // True for the resend of prompts held at a session limit.
    std::optional<bool> resent;

    static constexpr std::string_view json_name = "UntakenTurn";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("sessionId", &UntakenTurn::sessionId), required("content", &UntakenTurn::content),
                          optional("reports", &UntakenTurn::reports), optional("label", &UntakenTurn::label),
                          optional("resent", &UntakenTurn::resent)};
    }
    friend bool operator==(const UntakenTurn&, const UntakenTurn&) = default;
};

// Keeps a Prompt, Report or ResendAfterLimit command for the chat; other commands are not kept. Throws the store's
// error.
void keep_untaken(app::App& app, std::string_view chat_id, const SessionCommand& command);
// The command was taken (or given back some other way): its record goes. Failures are logged.
void forget_untaken(app::App& app, const SessionCommand& command);

struct Untaken {
    std::string id;
    UntakenTurn turn;
    // The command it was kept for.
    SessionCommand command() const;
};
// Every kept command, by chat, each chat's in the order they were handed over.
std::map<std::string, std::vector<Untaken>> untaken_turns(app::App& app);
// Removes the records; failures are logged.
void forget_untaken(app::App& app, const std::vector<Untaken>& kept);

} // namespace mgd::agents::session
