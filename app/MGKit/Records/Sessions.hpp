#pragma once
// The app's side of a chat: where it is listed, whether it may move, the marks it shows, the
// alert a change of activity raises, and the start text of a scheduled run.

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "MGKit/Records/StateIcon.hpp"
#include "mg_proto/claude_accounts/chat_account.hpp"
#include "mg_proto/domain/session.hpp"

namespace mgkit {

using mg_proto::claude_accounts::ChatAccount;
using mg_proto::domain::AgentActivity;
using mg_proto::domain::AgentSession;
using mg_proto::domain::ForkContext;

// In no workspace.
bool isFree(const AgentSession& session);
// In a workspace, not a schedule's run and not a friend's.
bool showsInWorkspaceTabs(const AgentSession& session);
// Idle or failed with nothing queued, running or in the background.
bool isMovable(const AgentSession& session);
bool isAsleep(const AgentSession& session);
bool isFriendChatBusy(const AgentSession& session);
// The pending fork, unless it comes from the chat itself.
std::optional<ForkContext> shownPendingFork(const AgentSession& session);
StateIcon stateIcon(const AgentSession& session);
// The name of the symbol of the chat's state icon.
QString stateSymbolName(const AgentSession& session);
StateStack stateStack(const AgentSession& session);
// "Today at 09:05", "Yesterday at 23:50", "Wed 3 Jan at 10:00".
QString runStartText(const AgentSession& session, const QDateTime& now, const QTimeZone& zone);

StateIcon stateIcon(AgentActivity activity, bool unread);
// The most pressing activity among the chats: needs input, error, working, monitoring, else idle.
AgentActivity mostUrgent(const std::vector<AgentSession>& sessions);
AgentActivity mostUrgent(const std::vector<const AgentSession*>& sessions);
inline constexpr PaletteColor needsInputColor = PaletteColor::orange;
inline constexpr PaletteColor failedColor = PaletteColor::red;

enum class SessionAlert { needsInput, finished, failed };
// The alert of a change of activity, by the two activities alone.
std::optional<SessionAlert> sessionAlert(AgentActivity from, AgentActivity to);

} // namespace mgkit
