#pragma once
// The app's side of a chat's parts: the names and choices of agent options, the share of the
// context in use, background-task and fork texts, the drafts this run writes, and alarm titles.

#include <string_view>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "mg_proto/domain/alarms.hpp"
#include "mg_proto/domain/draft.hpp"
#include "mg_proto/domain/fork_context.hpp"
#include "mg_proto/domain/modes.hpp"
#include "mg_proto/domain/queued_prompt.hpp"
#include "mg_proto/domain/usage.hpp"

namespace mgkit {

using mg_proto::domain::AgentAlarm;
using mg_proto::domain::AgentMode;
using mg_proto::domain::AlarmKind;
using mg_proto::domain::AvailableCommand;
using mg_proto::domain::ChatDraft;
using mg_proto::domain::ConfigOption;
using mg_proto::domain::ConfigOptionValue;
using mg_proto::domain::DraftReply;
using mg_proto::domain::ForkContext;
using mg_proto::domain::ForkMessage;
using mg_proto::domain::ForkRole;
using mg_proto::domain::LimitRetry;
using mg_proto::domain::QueuedPrompt;
using mg_proto::domain::RunningSubagent;
using mg_proto::domain::SessionUsage;
using AgentBackgroundTask = mg_proto::domain::BackgroundTask;

// The name of the current value among the offered ones, else the value itself.
QString currentName(const ConfigOption& option);
// The offered values, led by the current one when it is not among them.
std::vector<ConfigOptionValue> choices(const ConfigOption& option);

// used / size, 0 for an empty context; not clamped.
double fraction(const SessionUsage& usage);

inline constexpr std::string_view monitorType = "monitor";
bool isMonitor(const AgentBackgroundTask& task);
// "Monitor: name" for a monitor, else the name.
QString title(const AgentBackgroundTask& task);

// "Forked from Setup · 1 message".
QString summary(const ForkContext& fork);

// The author this app run writes on its drafts: one upper-case UUID per run.
const std::string& localAuthor();
// The draft without its author, to compare contents.
ChatDraft message(const ChatDraft& draft);

inline constexpr std::string_view wakeupId = mg_proto::domain::wakeup_alarm_id;
// "every weekday · cron", "Wakes at 14:30", "Wakes tomorrow at 09:00".
QString title(const AgentAlarm& alarm, const QDateTime& now, const QTimeZone& zone);

QDateTime resetDate(const LimitRetry& retry);

} // namespace mgkit
