/*
 * Turns a chat's record into what the app shows of it. The predicates read its fields alone, while
 * the marks go through two steps: activity and unread flag pick one icon, then sleep, subagents
 * and background tasks refine it into a stack. For many chats at once, one pass finds the most
 * pressing activity, and a pair of activities decides which alert a change raises. Nothing here
 * keeps state or alters a record.
 */
#include "MGKit/Records/Sessions.hpp"

#include <algorithm>
#include <array>

#include "MGKit/Records/Coding.hpp"
#include "MGKit/Schedules/ScheduleTimeText.hpp"

namespace mgkit {

bool isFree(const AgentSession& session) { return !session.workspaceId; }

bool showsInWorkspaceTabs(const AgentSession& session) {
    return session.workspaceId && !session.scheduleId && !session.friend_;
}

// Error counts as settled too, but a settled activity is not enough: a single queued prompt,
// running subagent or background task still holds the chat in place.
bool isMovable(const AgentSession& session) {
    const bool settled = session.activity == AgentActivity::Idle || session.activity == AgentActivity::Error;
    return settled && session.queuedPrompts.empty() && session.runningSubagents.empty() &&
           session.backgroundTasks.empty();
}

bool isAsleep(const AgentSession& session) { return session.sleeping && session.activity == AgentActivity::Idle; }

// The three live activities are busy whether or not the chat is a friend's. Idle and Error reach
// the default, where a friend's prompt still pending makes the chat busy before any work on it
// starts.
bool isFriendChatBusy(const AgentSession& session) {
    switch (session.activity) {
    case AgentActivity::Working:
    case AgentActivity::NeedsInput:
    case AgentActivity::Monitoring: return true;
    default: return session.friend_ && !session.friend_->pendingPrompts.empty();
    }
}

std::optional<ForkContext> shownPendingFork(const AgentSession& session) {
    if (session.pendingFork && session.pendingFork->sourceSessionId == session.id) return std::nullopt;
    return session.pendingFork;
}

// Unread matters for Idle alone, where it turns the mark into review. Error leaves the switch and
// shares the final return, so a value outside the enum shows as failed too.
StateIcon stateIcon(AgentActivity activity, bool unread) {
    switch (activity) {
    case AgentActivity::Idle: return unread ? StateIcon::review : StateIcon::idle;
    case AgentActivity::Working: return StateIcon::doing;
    case AgentActivity::NeedsInput: return StateIcon::needsInput;
    case AgentActivity::Monitoring: return StateIcon::monitoring;
    case AgentActivity::Error: break;
    }
    return StateIcon::failed;
}

// Sleep replaces the plain idle mark only: a sleeping chat with an unread answer keeps review, and
// one whose activity is Error keeps failed.
StateIcon stateIcon(const AgentSession& session) {
    auto icon = stateIcon(session.activity, session.unread);
    return icon == StateIcon::idle && session.sleeping ? StateIcon::sleeping : icon;
}

QString stateSymbolName(const AgentSession& session) {
    return qs(symbol(stateIcon(session)));
}

// Repeats and order need no care here, as StateStack sorts and drops duplicates. An idle, unread
// chat with a running subagent gives review, doing and ends up as doing, review.
StateStack stateStack(const AgentSession& session) {
    std::vector<StateIcon> icons{stateIcon(session)};
    if (!session.runningSubagents.empty()) icons.push_back(StateIcon::doing);
    if (!session.backgroundTasks.empty()) icons.push_back(StateIcon::monitoring);
    return StateStack(icons);
}

QString runStartText(const AgentSession& session, const QDateTime& now, const QTimeZone& zone) {
    QString text = ScheduleTimeText::dayAndTime(session.createdAt, now, zone);
    // Writing to index 0 of an empty string is out of range, hence the check.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// Pointers must not be null. An empty list, or one of idle chats, gives Idle.
AgentActivity mostUrgent(const std::vector<const AgentSession*>& sessions) {
    static constexpr std::array order{AgentActivity::NeedsInput, AgentActivity::Error, AgentActivity::Working,
                                      AgentActivity::Monitoring};
    // One pass: a workspace can hold thousands of chats, and this runs on each change of one.
    std::size_t best = order.size();
    // `best` is the lowest rank found so far, and only ranks below it are tried. Working then
    // Error takes it from 4 to 2 to 1; at 0 nothing can beat it and the scan stops.
    for (const auto* s : sessions) {
        for (std::size_t i = 0; i < best; ++i)
            if (s->activity == order[i]) {
                best = i;
                break;
            }
        if (best == 0) break;
    }
    return best < order.size() ? order[best] : AgentActivity::Idle;
}

AgentActivity mostUrgent(const std::vector<AgentSession>& sessions) {
    std::vector<const AgentSession*> all;
    for (const auto& s : sessions) all.push_back(&s);
    return mostUrgent(all);
}

// Finished is raised on leaving Working or NeedsInput, so Working to Monitoring to Idle alerts
// once, at the first step. Error to Idle raises nothing.
std::optional<SessionAlert> sessionAlert(AgentActivity from, AgentActivity to) {
    switch (to) {
    case AgentActivity::NeedsInput:
        if (from != AgentActivity::NeedsInput) return SessionAlert::needsInput;
        return std::nullopt;
    case AgentActivity::Error:
        if (from != AgentActivity::Error) return SessionAlert::failed;
        return std::nullopt;
    case AgentActivity::Idle:
    case AgentActivity::Monitoring:
        if (from == AgentActivity::Working || from == AgentActivity::NeedsInput) return SessionAlert::finished;
        return std::nullopt;
    case AgentActivity::Working: break;
    }
    return std::nullopt;
}

} // namespace mgkit
