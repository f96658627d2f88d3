#pragma once
// A chat's journal turned into short texts for another party: what the agent answered after the
// last prompt, and which prompt the chat waits on with a line that says how to answer it.
// Items are taken oldest first; only their bodies matter. Nothing here fails.

#include <optional>
#include <span>
#include <string>

#include "mg_proto/domain/journal.hpp"

namespace mg_proto::replies {

// The text of an entry that is a chunk of the chat's own agent message (not a sub-agent's).
std::optional<std::string> agent_text(const domain::JournalItem& item);

// The agent's turns after the last user prompt (all items without one), each turn's chunks run
// together, empty turns dropped, turns joined by a blank line.
std::string last_reply(std::span<const domain::JournalItem> items);

struct OpenPrompt {
    std::string promptId;
    domain::JournalBody body; // a permission, question or terminal ask
};

// The newest permission, question or terminal ask that no promptResolved entry answers.
std::optional<OpenPrompt> open_prompt(std::span<const domain::JournalItem> items);

// "[Needs input] {summary}\nOptions: {a | b}\nAnswer with `mg chat answer <chat-id> <option or text>`."
std::string describe_prompt(const domain::JournalBody& body);

// The reply followed by a blank line and the open prompt's description, leading white space
// removed; the reply unchanged when nothing waits.
std::string with_open_prompt(std::span<const domain::JournalItem> items, std::string reply);

std::string reply_with_open_prompt(std::span<const domain::JournalItem> items);

} // namespace mg_proto::replies
