/*
 * Edits the alarm list stored in a chat. Changes go through apply, mostly by way of record, which
 * runs it inside edit_session. Cancelling a durable alarm takes two stages: it is marked here
 * first, then the agent is asked to delete it, and the mark is taken back by a Keep if asking
 * fails. Functions that read the chat beforehand work on a copy, so what they decide from it may
 * be outdated by the time the edit runs.
 */
#include "mgd/agents/alarms/alarms.hpp"

#include <algorithm>
#include <stdexcept>

#include "mgd/agents/cron.hpp"
#include "mgd/agents/host_turns.hpp"
#include "mgd/app/app.hpp"

namespace mgd::agents::alarms {

namespace dom = mg_proto::domain;

void apply(std::vector<dom::AgentAlarm>& alarms, const AlarmChange& change) {
    auto same = [&](const dom::AgentAlarm& a) { return a.id == change.alarm_id; };
    switch (change.kind) {
    case AlarmChange::Kind::Set:
        // Set replaces by the id inside the alarm, not by alarm_id, so an id never appears twice
        // after it.
        std::erase_if(alarms, [&](const dom::AgentAlarm& a) { return a.id == change.alarm.id; });
        alarms.push_back(change.alarm);
        // Alarms due at the same time keep their order. The new one was appended, so it lands
        // behind others with an equal nextFireAt, even when it replaces one that stood before
        // them.
        std::stable_sort(alarms.begin(), alarms.end(),
                         [](const dom::AgentAlarm& a, const dom::AgentAlarm& b) { return a.nextFireAt < b.nextFireAt; });
        break;
    case AlarmChange::Kind::Remove:
        std::erase_if(alarms, same);
        break;
    case AlarmChange::Kind::Keep:
        // The fire times do not change, so no new sort is needed.
        for (auto& a : alarms)
            if (same(a))
                a.cancelling = false;
        break;
    case AlarmChange::Kind::Refuse:
        break;
    }
}

// An alarm that was not being cancelled does not count, so false means the chat is unchanged.
bool keep(dom::AgentSession& chat, std::string_view alarm_id) {
    bool kept = false;
    for (auto& alarm : chat.alarms)
        if (alarm.id == alarm_id && alarm.cancelling) {
            alarm.cancelling = false;
            kept = true;
        }
    return kept;
}

void record(app::App& app, std::string_view chat_id, const AlarmChange& change) {
    app.edit_session(chat_id, [&](dom::AgentSession& chat) { apply(chat.alarms, change); });
}

void cancel(app::App& app, std::string_view chat_id, std::string_view alarm_id) {
    auto chat = app.store.require<dom::AgentSession>(store::Table::Sessions, chat_id);
    auto it = std::find_if(chat.alarms.begin(), chat.alarms.end(),
                           [&](const dom::AgentAlarm& a) { return a.id == alarm_id; });
    if (it == chat.alarms.end())
        throw std::runtime_error(chat.title + " has no alarm " + std::string(alarm_id));
    // A non-durable alarm needs no answer from the agent, so it is removed without a cancelling
    // stage.
    if (!it->durable) {
        // The agent still counts on it: a fresh agent, started when next needed, does not.
        if (it->heldByAgent && app.sessions.is_awake(chat_id))
            app.sleeper.forget(chat_id);
        record(app, chat_id, AlarmChange{AlarmChange::Kind::Remove, std::string(alarm_id), {}});
        return;
    }
    if (it->cancelling)
        throw std::runtime_error(std::string(alarm_id) + " is already being cancelled");
    // Tells whether the edit still found the alarm, which may have gone since the copy above was
    // read.
    bool marked = false;
    app.edit_session(chat_id, [&](dom::AgentSession& c) {
        for (auto& a : c.alarms)
            if (a.id == alarm_id) {
                // A second cancel that raced past the check above stops here.
                if (a.cancelling)
                    throw std::runtime_error(std::string(alarm_id) + " is already being cancelled");
                a.cancelling = true;
                marked = true;
            }
    });
    if (!marked)
        throw std::runtime_error(chat.title + " has no alarm " + std::string(alarm_id));
    // The mark is set before the agent is asked, so a second cancel meanwhile is turned down.
    try {
        host_turns::delete_cron(app, chat_id, std::string(alarm_id));
    } catch (const std::exception&) {
        // Nobody will ask the agent: the alarm is not being cancelled after all.
        try {
            // An error while undoing the mark is swallowed, so the throw below passes on the first
            // error, the one that explains the failed cancel.
            record(app, chat_id, AlarmChange{AlarmChange::Kind::Keep, std::string(alarm_id), {}});
        } catch (const std::exception&) {
        }
        throw;
    }
}

void advance(app::App& app, std::string_view chat_id, std::string_view alarm_id) {
    auto chat = app.store.require<dom::AgentSession>(store::Table::Sessions, chat_id);
    auto it = std::find_if(chat.alarms.begin(), chat.alarms.end(),
                           [&](const dom::AgentAlarm& a) { return a.id == alarm_id; });
    if (it == chat.alarms.end())
        return;
    if (it->recurring && it->cron) {
        // Starting from the later of the two skips missed times and never goes back before the one
        // just handled. A daily 08:00 alarm due on Monday but handled on Wednesday at 09:00 moves
        // to Thursday 08:00.
        auto next = cron::next_fire(*it->cron, std::max(store::now(), it->nextFireAt));
        // Checked against the next time: an alarm whose next time lies past its end never fires.
        if (next && (!it->expiresAt || *next < *it->expiresAt)) {
            // A full copy, because Set replaces the whole alarm; it also sorts the list again for
            // the new time.
            dom::AgentAlarm moved = *it;
            moved.nextFireAt = *next;
            record(app, chat_id, AlarmChange{AlarmChange::Kind::Set, moved.id, moved});
            return;
        }
    }
    // Reached by a one-time alarm, one without a cron expression, one with no next time and one
    // whose next time is not before its end.
    record(app, chat_id, AlarmChange{AlarmChange::Kind::Remove, std::string(alarm_id), {}});
}

} // namespace mgd::agents::alarms
