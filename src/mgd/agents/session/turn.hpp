#pragma once
// One prompt turn: what the daemon sends a chat's agent with one "session/prompt" request.

#include <optional>
#include <string>
#include <vector>

#include "mg_proto/domain/journal.hpp"
#include "mgd/agents/session/command.hpp"

namespace mgd::agents::session {

struct Turn {
    std::string id;
    Contents content;
    // Absent for a turn that carries what the user wrote; what the journal shows otherwise.
    std::optional<std::string> label;
    // The cron job the turn asks the agent to delete.
    std::optional<std::string> cron;
    // The orchestration reports the turn delivers.
    std::optional<std::vector<std::vector<std::string>>> reports;
    // Re-sends a prompt that hit the session limit.
    bool resent = false;

    static Turn user(std::string id, Contents content);
    static Turn resumed(const std::vector<std::string>& texts);
    static Turn automatic(Contents content, std::string label);
    static Turn reporting(std::string id, Contents content, std::vector<std::vector<std::string>> reports, std::string label);
    static Turn deleting_cron(const std::string& cron_id);
    static Turn resent_after_limit(Contents content);

    bool is_user() const { return !label; }
    // The entry that stands for the turn in the chat's journal.
    dom::JournalBody journal_body(const std::string& chat_id) const;
};

// One text content per string, in order.
Contents text_blocks(const std::vector<std::string>& texts);

} // namespace mgd::agents::session
