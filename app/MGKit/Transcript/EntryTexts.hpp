#pragma once
// The texts, symbols, states and accessibility identifiers of the transcript's entry views:
// tool calls and tool runs, thoughts, plans, notices and links to the targets of `mg` calls.
// Symbols are SF Symbols names; the views map them to their own images.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "MGKit/Chat/ChatEntry.hpp"
#include "MGKit/Chat/MGCallSummary.hpp"

namespace mgkit {

enum class ToolState { running, completed, failed };

namespace ToolStates {
ToolState of(const ToolCallEntry& call);
ToolState of(std::span<const ToolCallEntry> calls);
QString name(ToolState state);
} // namespace ToolStates

namespace ToolStates {
// One running call of each kind, for rendering tool rows once before the first real ones.
std::vector<ToolCallEntry> warmUpCalls();
} // namespace ToolStates

// How a tool run shows its header: none for a single call, kept room for a group whose first
// call stands alone yet, or shown.
enum class ToolRunHeader { alone, space, shown };

namespace ToolCallText {
QString symbol(const ToolCallEntry& call);
// The header's title: the summary of a recognised `mg` call, else the call's title.
QString title(const ToolCallEntry& call, const std::optional<MGCallSummary>& summary);
QString identifier(const ToolCallEntry& call, const std::optional<MGCallSummary>& summary);
// The finished call's duration; none while running or when it took no time.
std::optional<QString> duration(const ToolCallEntry& call);
// "$ " and the command of a shell call.
std::optional<QString> commandLine(const ToolCallEntry& call);
// The raw input, shown only for a call without contents whose input is an object.
std::optional<QString> rawInput(const ToolCallEntry& call);
// Pretty-printed with sorted keys and unescaped slashes.
QString prettyJSON(const JSONValue& value);
// Running while its call runs on as a background task, else the call's own state.
ToolState state(const ToolCallEntry& call, const std::set<std::string>& backgroundCalls);
// Spinner while active, the background label while a background task runs, else nothing.
enum class Status { none, spinner, background };
Status status(const ToolCallEntry& call, const std::set<std::string>& backgroundCalls);
QString openIdentifier(const MGCallSummary& summary);
inline constexpr const char* backgroundText = "Running in background";
inline constexpr const char* openText = "Open";
inline constexpr const char* openSymbol = "arrow.up.forward.circle.fill";
} // namespace ToolCallText

namespace ToolRunText {
bool isRunning(std::span<const ToolCallEntry> calls);
bool hasBackgroundTask(std::span<const ToolCallEntry> calls, const std::set<std::string>& backgroundCalls);
// The sum over finished calls, in seconds.
double totalSeconds(std::span<const ToolCallEntry> calls);
// "Running 2 tools" or "Used 2 tools".
QString headline(std::span<const ToolCallEntry> calls);
std::optional<QString> duration(std::span<const ToolCallEntry> calls);
ToolState state(std::span<const ToolCallEntry> calls, const std::set<std::string>& backgroundCalls);
inline constexpr const char* symbol = "square.stack.3d.up";
inline constexpr const char* identifier = "tool-group";
} // namespace ToolRunText

// Whether a collapsible row is expanded: the user's choice wins over what the caller wants.
namespace Expansion {
bool toolCall(std::optional<bool> byUser, bool expandsEntries);
bool toolRun(ToolRunHeader header, std::optional<bool> byUser, bool isOpen, bool expandsEntries);
bool thought(std::optional<bool> byUser, bool expandsEntries);
} // namespace Expansion

namespace ThoughtText {
// "Thinking 3.1s" while thinking (counted to `nowMs`), else "Thought for 4.0s" or "Thought".
QString label(const ThoughtEntry& thought, bool isThinking, std::int64_t nowMs);
inline constexpr const char* symbol = "brain";
inline constexpr const char* identifier = "thought";
} // namespace ThoughtText

namespace PlanText {
QString symbol(const std::string& status);
inline bool isCompleted(const std::string& status) { return status == "completed"; }
inline constexpr const char* title = "Plan";
inline constexpr const char* titleSymbol = "list.bullet.clipboard";
} // namespace PlanText

namespace NoticeText {
QString symbol(NoticeKind kind);
inline constexpr const char* identifier = "chat-notice";
} // namespace NoticeText

} // namespace mgkit
