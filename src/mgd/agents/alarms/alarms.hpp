#pragma once
// The chat record's side of the agent's alarms: the list kept sorted by next fire time, and the
// edits that record, keep, cancel and advance its alarms.

#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/session.hpp"
#include "mgd/agents/alarms/calls.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::alarms {

// Applies one change to a list in memory; the list stays sorted by nextFireAt (stable).
void apply(std::vector<mg_proto::domain::AgentAlarm>& alarms, const AlarmChange& change);

// Clears the cancelling mark of every alarm of the chat with that id; true when it cleared one.
bool keep(mg_proto::domain::AgentSession& chat, std::string_view alarm_id);

// Applies the change to the stored chat and announces it. Throws the store's error.
void record(app::App& app, std::string_view chat_id, const AlarmChange& change);

// The user's cancel: an alarm that lives only here goes at once; a durable cron job is marked
// cancelling and the agent is asked to delete it. "{title} has no alarm {id}" for an unknown
// alarm, "{id} is already being cancelled" for a second cancel of a durable one.
void cancel(app::App& app, std::string_view chat_id, std::string_view alarm_id);

// After the alarm's time: a recurring cron job moves on to its next time, anything else goes.
// An id the chat does not have changes nothing. Throws the store's or the cron parser's error.
void advance(app::App& app, std::string_view chat_id, std::string_view alarm_id);

} // namespace mgd::agents::alarms
