#pragma once
// A chat's journal folded into the entries its transcript shows, the readers of the agent's JSON
// payloads the fold meets, and the questions the chat screens ask of an entry list. Stateless;
// nothing here fails on malformed agent JSON: a payload of the wrong shape is skipped or read
// with fixed defaults.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MGKit/Chat/ChatEntry.hpp"
#include "mg_proto/json/value.hpp"

namespace mgkit::ChatTranscript {

using Json = mg_proto::json::Value;

// Subagent transcripts nest no deeper than this; an entry naming itself or an ancestor is
// dropped, so a journal that loops cannot recurse without end.
inline constexpr std::size_t maxSubagentDepth = 8;

struct Folded {
    std::vector<ChatEntry> entries;
    bool holdsNotices = false; // notices held back at the end are not among the entries
};

// The chat's own transcript.
std::vector<ChatEntry> entries(std::span<const JournalItem> journal);
// The chat's transcript, or one subagent's when `subagent` is given.
Folded folded(std::span<const JournalItem> journal, const std::optional<std::string>& subagent = std::nullopt);
// Runs of consecutive tool calls become groups; each media content of a call adds a media entry.
std::vector<ChatEntry> grouped(std::vector<ChatEntry> entries);

// Payload readers.
bool isFinishedStatus(const std::string& status);
void merge(const Json& update, std::int64_t at, ToolCallEntry& call);
std::optional<ToolContent> toolContent(const Json& element);
std::optional<toolcontent::Media> media(const Json& block);
std::vector<QuestionField> fields(const Json& schema);
std::vector<QuestionOption> options(const Json& list);
PermissionOption permissionOption(const Json& element);

// Windows and derived lists.
std::optional<std::string> latestId(std::span<const ChatEntry> entries);
std::vector<RunningActivity> workingActivities(std::span<const ChatEntry> entries);
std::vector<SubagentEntry> traySubagents(std::span<const ChatEntry> entries);
std::size_t screenful(std::span<const ChatEntry> entries, std::size_t characters, std::size_t rowCharacters);
std::span<const ChatEntry> recent(std::span<const ChatEntry> entries, std::size_t turns, std::size_t maxEntries);

// Small JSON helpers the fold and its readers share.
const Json* member(const Json& value, std::string_view key);
std::optional<std::string> text(const Json& value, std::string_view key);
bool hasMembers(const Json& value);

} // namespace mgkit::ChatTranscript
