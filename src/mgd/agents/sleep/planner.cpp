#include "mgd/agents/sleep/planner.hpp"

#include <algorithm>
#include <exception>
#include <map>

#include "mgd/agents/alarms/alarms.hpp"
#include "mgd/agents/cron.hpp"
#include "mgd/agents/host_turns.hpp"
#include "mgd/agents/limit_retry.hpp"
#include "mgd/agents/report_queue.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/host_settings.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::sleep {

using store::Table;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::agents::sleep"); }

bool working(const dom::AgentSession& chat) {
    return chat.activity == dom::AgentActivity::Working || chat.activity == dom::AgentActivity::NeedsInput;
}

// An alarm the pass cannot move on would be due again on every pass: it goes.
void drop_alarm(app::App& app, const std::string& chat_id, const std::string& alarm_id) {
    try {
        alarms::record(app, chat_id, alarms::AlarmChange{alarms::AlarmChange::Kind::Remove, alarm_id, {}});
    } catch (const std::exception& e) {
        log()->error("removing an alarm failed session={} alarm={} error={}", chat_id, alarm_id, e.what());
    }
}

// The host's prompt for an alarm that only it keeps, then the alarm moves on.
void fire_alarm(app::App& app, const Snapshot& s, const std::string& chat_id, const std::string& alarm_id) {
    const dom::AgentAlarm* alarm = nullptr;
    for (const auto& chat : s.chats)
        if (chat.id == chat_id)
            for (const auto& a : chat.alarms)
                if (a.id == alarm_id)
                    alarm = &a;
    if (!alarm)
        return;
    log()->info("firing an alarm session={} alarm={}", chat_id, alarm_id);
    std::string label = alarm->cron ? "Cron: " + *alarm->cron : std::string("Scheduled wake-up");
    host_turns::send_automatic(app, chat_id, {alarm->prompt}, std::move(label));
    alarms::advance(app, chat_id, alarm_id);
}

} // namespace

void Plan::add_wake(const std::string& id) {
    if (std::find(wake.begin(), wake.end(), id) == wake.end())
        wake.push_back(id);
}

void Plan::add_next(std::int64_t at) {
    if (!next || at < *next)
        next = at;
}

bool engaged(const dom::AgentSession& chat) {
    return chat.activity == dom::AgentActivity::Working || chat.activity == dom::AgentActivity::NeedsInput ||
           chat.activity == dom::AgentActivity::Monitoring || !chat.queuedPrompts.empty() ||
           !chat.runningSubagents.empty() || !chat.backgroundTasks.empty();
}

namespace {

// One alarm's due work. Throws cron::Error for an expression that no longer reads or a time out
// of range.
void plan_alarm(const Snapshot& s, const dom::AgentSession& chat, const dom::AgentAlarm& alarm, Plan& p) {
    AlarmRef ref{chat.id, alarm.id};
    // The sums below stay clear of overflow only for times in range.
    if (!cron::in_range(alarm.nextFireAt) || (alarm.expiresAt && !cron::in_range(*alarm.expiresAt)))
        throw cron::Error("its time lies out of range");
    if (alarm.expiresAt && *alarm.expiresAt <= s.now) {
        p.advance.push_back(std::move(ref));
        return;
    }
    if (alarm.durable) {
        // The agent fires it itself: keep it awake around the time.
        std::int64_t due = alarm.nextFireAt;
        if (alarm.recurring && alarm.cron)
            if (auto after = cron::next_fire(*alarm.cron, alarm.nextFireAt))
                due += std::min((*after - alarm.nextFireAt) / 10, durable_trail_ms);
        if (s.now >= due) {
            p.advance.push_back(std::move(ref));
        } else if (s.now < alarm.nextFireAt - durable_lead_ms) {
            p.add_next(alarm.nextFireAt - durable_lead_ms);
        } else {
            p.keep_awake.insert(chat.id);
            if (!s.awake.contains(chat.id))
                p.add_wake(chat.id);
            p.add_next(due);
        }
        return;
    }
    if (s.now < alarm.nextFireAt)
        p.add_next(alarm.nextFireAt);
    else if (alarm.heldByAgent)
        p.advance.push_back(std::move(ref));
    else if (!working(chat))
        p.fire.push_back(std::move(ref));
    // A working chat's next change of activity brings the next pass.
}

} // namespace

Plan plan(const Snapshot& s) {
    Plan p;
    std::map<std::string_view, std::int64_t> held;
    for (const auto& [id, resets_at] : s.held)
        held.insert_or_assign(id, resets_at);
    for (const auto& chat : s.chats) {
        for (const auto& alarm : chat.alarms) {
            try {
                plan_alarm(s, chat, alarm, p);
            } catch (const std::exception& e) {
                p.broken.push_back({{chat.id, alarm.id}, e.what()});
            }
        }
        if (chat.limitRetry && chat.limitRetry->enabled) {
            std::int64_t due = limit_retry::due(*chat.limitRetry);
            if (s.now < due)
                p.add_next(due);
            else if (!working(chat))
                p.retry.push_back(chat.id);
        }
        if (auto it = held.find(chat.id); it != held.end()) {
            std::int64_t due = limit_retry::plus_margin(it->second);
            if (s.now < due)
                p.add_next(due);
            else if (!working(chat))
                p.deliver.push_back(chat.id);
        }
    }

    std::vector<const dom::AgentSession*> awake;
    for (const auto& chat : s.chats)
        if (s.awake.contains(chat.id))
            awake.push_back(&chat);
    for (const auto& chat : s.chats)
        if (s.viewed.contains(chat.id) && !s.awake.contains(chat.id) && chat.activity != dom::AgentActivity::Error)
            p.add_wake(chat.id);
    for (const auto* chat : awake)
        if (s.forget.contains(chat->id) && !s.unresumable.contains(chat->id) && !engaged(*chat))
            p.sleep.push_back(chat->id);

    if (s.settings.agentSleep) {
        // Bounded again here: a document stored before the bound must not overflow the sum below.
        const auto secs = std::min(s.settings.sleepAfterSecs, app::host_settings::max_sleep_after_secs);
        std::int64_t threshold = s.settings_stored ? static_cast<std::int64_t>(secs) * 1000 : 1'800'000;
        std::vector<const dom::AgentSession*> candidates;
        for (const auto* chat : awake)
            if (!engaged(*chat) && !s.viewed.contains(chat->id) && !s.unresumable.contains(chat->id) &&
                !s.orchestrating.contains(chat->id) && !p.keep_awake.contains(chat->id) &&
                std::find(p.sleep.begin(), p.sleep.end(), chat->id) == p.sleep.end())
                candidates.push_back(chat);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto* a, const auto* b) { return a->lastActivityAt < b->lastActivityAt; });
        std::vector<const dom::AgentSession*> kept;
        for (const auto* chat : candidates) {
            if (chat->lastActivityAt + threshold <= s.now) {
                p.sleep.push_back(chat->id);
            } else {
                kept.push_back(chat);
                p.add_next(chat->lastActivityAt + threshold);
            }
        }
        auto over = static_cast<std::int64_t>(awake.size()) - static_cast<std::int64_t>(p.sleep.size()) -
                    static_cast<std::int64_t>(s.settings.maxAwakeAgents);
        for (std::int64_t i = 0; i < over && i < static_cast<std::int64_t>(kept.size()); ++i)
            p.sleep.push_back(kept[static_cast<std::size_t>(i)]->id);
    }
    return p;
}

std::optional<std::int64_t> evaluate(app::App& app) {
    Snapshot s;
    s.chats = app.store.all<dom::AgentSession>(Table::Sessions);
    s.settings_stored = app.store.get_text(Table::Preferences, "host").has_value();
    s.settings = app::host_settings::get(app);
    s.awake = app.sessions.awake();
    s.viewed = app.sleeper.viewing();
    s.forget = app.sleeper.forgotten();
    s.unresumable = app.sessions.unresumable();
    for (const auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.orchestratorSessionId)
            for (const auto& chat : s.chats)
                if (chat.workspaceId == w.id && engaged(chat)) {
                    s.orchestrating.insert(*w.orchestratorSessionId);
                    break;
                }
    for (auto& h : report_queue::held(app))
        s.held.emplace_back(std::move(h.chat_id), h.resets_at);
    s.now = store::now();
    Plan p = plan(s);

    // Each chat on its own: one that fails is logged and the others go on.
    for (const auto& [ref, why] : p.broken) {
        log()->error("an alarm cannot be planned session={} alarm={} error={}", ref.first, ref.second, why);
        try {
            alarms::record(app, ref.first, alarms::AlarmChange{alarms::AlarmChange::Kind::Remove, ref.second, {}});
        } catch (const std::exception& e) {
            log()->error("removing an alarm failed session={} alarm={} error={}", ref.first, ref.second, e.what());
        }
    }
    for (const auto& [chat_id, alarm_id] : p.fire) {
        try {
            fire_alarm(app, s, chat_id, alarm_id);
        } catch (const std::exception& e) {
            log()->error("firing an alarm failed session={} alarm={} error={}", chat_id, alarm_id, e.what());
            // Left due, it would fire again on every pass.
            try {
                alarms::advance(app, chat_id, alarm_id);
            } catch (const std::exception&) {
                drop_alarm(app, chat_id, alarm_id);
            }
        }
    }
    for (const auto& [chat_id, alarm_id] : p.advance) {
        try {
            alarms::advance(app, chat_id, alarm_id);
        } catch (const std::exception& e) {
            log()->error("advancing an alarm failed session={} alarm={} error={}", chat_id, alarm_id, e.what());
            drop_alarm(app, chat_id, alarm_id);
        }
    }
    for (const auto& id : p.retry) {
        try {
            limit_retry::fire(app, id);
        } catch (const std::exception& e) {
            log()->error("resending after the session limit failed session={} error={}", id, e.what());
            // Nothing left to resend: the chat stops waiting, so the pass does not fail on it again.
            try {
                if (!app.store.get_text(Table::LimitRetryPrompts, id))
                    app.edit_session(id, [](dom::AgentSession& c) { c.limitRetry.reset(); });
            } catch (const std::exception& again) {
                log()->error("clearing a usage-limit retry failed session={} error={}", id, again.what());
            }
        }
    }
    for (const auto& id : p.deliver) {
        try {
            report_queue::deliver(app, id);
        } catch (const std::exception& e) {
            log()->error("delivering held reports failed session={} error={}", id, e.what());
        }
    }
    for (const auto& id : p.wake) {
        try {
            app.sessions.handle(app, id);
        } catch (const std::exception& e) {
            log()->error("waking an agent failed session={} error={}", id, e.what());
        }
    }
    for (const auto& id : p.sleep)
        app.sessions.sleep(id);
    return p.next;
}

} // namespace mgd::agents::sleep
