#pragma once
// The values that name what the main window shows: a workspace of a host, a schedule run, an
// inbox message, a chat or terminal outside workspaces, a schedule, and a tab of a workspace.

#include <cstdint>
#include <string>

namespace mgdesktop {

struct WorkspaceSelection {
    std::string hostId, workspaceId;
    friend auto operator<=>(const WorkspaceSelection&, const WorkspaceSelection&) = default;
};
struct RunSelection {
    std::string hostId, sessionId;
    friend auto operator<=>(const RunSelection&, const RunSelection&) = default;
};
struct InboxSelection {
    std::string hostId, messageId;
    friend auto operator<=>(const InboxSelection&, const InboxSelection&) = default;
};
struct FreeChatSelection {
    std::string hostId, sessionId;
    friend auto operator<=>(const FreeChatSelection&, const FreeChatSelection&) = default;
};
struct FreeTerminalSelection {
    std::string hostId;
    std::uint32_t terminalId = 0;
    friend auto operator<=>(const FreeTerminalSelection&, const FreeTerminalSelection&) = default;
};
struct ScheduleSelection {
    std::string hostId, scheduleId;
    friend auto operator<=>(const ScheduleSelection&, const ScheduleSelection&) = default;
};

// A tab of a workspace: a chat, a terminal, a built-in panel ("changes", "files", "browser") or
// an agent panel, each by its id (a terminal's in decimal).
struct WorkspaceTab {
    enum class Kind : std::uint8_t { session, terminal, panel, agentPanel };
    Kind kind = Kind::session;
    std::string id;
    static WorkspaceTab session(std::string id) { return {Kind::session, std::move(id)}; }
    friend auto operator<=>(const WorkspaceTab&, const WorkspaceTab&) = default;
};

} // namespace mgdesktop
