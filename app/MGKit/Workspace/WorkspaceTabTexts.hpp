#pragma once
// What a workspace tab shows of itself: its title, whether its chat, terminal or panel still
// exists on the host, its state words, the label of the agent that opened a terminal, and the
// symbols of its chip. Read-only queries over the host model's current tables.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

// The chat's or panel's title ("Chat", "Panel" when the host has none), the terminal's title,
// "Changes", "Files" or "Browser".
QString title(const HostModel& host, const WorkspaceTab& tab);
// Built-in panels always exist.
bool hasTab(const HostModel& host, const WorkspaceTab& tab);
// The tabs of a chat outside a workspace's panes: the chat, the terminals it drives (by id), then
// its panel row's panels.
std::vector<WorkspaceTab> chatTabs(const HostModel& host, const AgentSession& chat);
QString stateLabel(const HostModel& host, const WorkspaceTab& tab);
// A terminal an agent opened names its chat; none for every other tab.
std::optional<QString> openerLabel(const HostModel& host, const WorkspaceTab& tab);
// The chip's icon: a busy chat's most pressing state, else the idle chat symbol; the terminal,
// panel and agent panel symbols.
std::string tabSymbol(const HostModel& host, const WorkspaceTab& tab);
// The close button: chats are archived ("archivebox", "Archive Chat"), the rest closed.
std::string closeSymbol(const WorkspaceTab& tab);
QString closeHelp(const WorkspaceTab& tab);

} // namespace mgkit
