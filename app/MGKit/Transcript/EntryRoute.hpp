#pragma once
// Which view shows a transcript entry, and the flags that view is handed: a message streams only
// while it is the latest entry of a running turn, a reply may be forked at its last seq, single
// calls and groups are both tool runs, a blank thought is left out unless it is still thinking.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "MGKit/Chat/ChatEntry.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Transcript/EntryTexts.hpp"

namespace mgkit {

enum class EntryView {
    nothing,
    userMessage,
    declinedMessage,
    assistantMessage,
    thought,
    toolRun,
    subagent,
    media,
    plan,
    permission,
    question,
    terminalAsk,
    notice,
};

struct EntryFlags {
    bool isLatest = false;
    bool isWorking = false; // set only with isLatest
    bool canFork = false;
    std::optional<bool> isGroupOpen;
    bool isGroupSpaced = false;
    bool fadesStreamedText = false;
};

struct ToolRun {
    std::string id;
    std::vector<ToolCallEntry> calls;
    ToolRunHeader header = ToolRunHeader::alone;
    bool isOpen = false;
    friend bool operator==(const ToolRun&, const ToolRun&) = default;
};

struct EntryRoute {
    EntryView view = EntryView::nothing;
    bool isStreaming = false;
    bool isThinking = false;
    std::optional<std::int64_t> forkSeq;
    std::optional<ToolRun> run;
    friend bool operator==(const EntryRoute&, const EntryRoute&) = default;
};

EntryRoute route(const ChatEntry& entry, const EntryFlags& flags);
// The view's name as the delegates choose by it ("assistantMessage", "toolRun", ...).
QString viewName(EntryView view);
// Tool calls that run on as the session's background tasks.
std::set<std::string> backgroundToolCalls(const AgentSession& session);

} // namespace mgkit
