#pragma once
// What an entry's view shows, as the map its delegate binds to: texts, symbols, states and
// accessibility identifiers, all worked out here so that the delegates only lay them out.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QVariantMap>

#include "MGKit/Chat/ChatEntry.hpp"
#include "MGKit/Chat/MGCallSummary.hpp"
#include "MGKit/Transcript/EntryRoute.hpp"
#include "mg_proto/domain/fork_context.hpp"

namespace mgkit::EntryDetails {

// The summary of a recognised `mg` call; none for every other call.
using Summaries = std::function<std::optional<MGCallSummary>(const ToolCallEntry&)>;

QVariantMap of(const ChatEntry& entry, const EntryRoute& route, const std::set<std::string>& backgroundCalls,
               const Summaries& summaries = {});
QVariantMap toolCall(const ToolCallEntry& call, const std::set<std::string>& backgroundCalls,
                     const std::optional<MGCallSummary>& summary = std::nullopt);
// A fork context as its chip and preview show it: "summary", "symbol" and the copied "messages"
// (each "sender", "text" and "attachments" with "name" and "symbol").
QVariantMap fork(const mg_proto::domain::ForkContext& context);
// A prompt's parts, one map each: "text", "image", "file", "fork", "panelEvent", "friendMention".
QVariantList promptParts(const std::vector<PromptContent>& content);
// "declined-message", "queued-message" or "user-message".
QString messageIdentifier(bool isQueued, bool isDeclined);

} // namespace mgkit::EntryDetails
