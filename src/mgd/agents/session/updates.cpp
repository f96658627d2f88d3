// What the agent reports while it works ("session/update" notifications), and the small journal
// and record writes every part of the session task goes through. Nothing here fails its caller:
// each failure is logged and the rest of the handling goes on.

#include <exception>
#include <string>

#include "mgd/agents/acp/updates.hpp"
#include "mgd/agents/alarms/alarms.hpp"
#include "mgd/agents/json_lookup.hpp"
#include "mgd/agents/rate_limits.hpp"
#include "mgd/agents/resume/notice.hpp"
#include "mgd/agents/session/config.hpp"
#include "mgd/agents/session/context.hpp"
#include "mgd/agents/session/log.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/inline_media.hpp"
#include "mgd/claude_accounts/rate_limits.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/store/store.hpp"

namespace mgd::agents::session {

namespace {

using json_lookup::at;
using json_lookup::at_or_null;
using json_lookup::string_at;
using store::Table;

// Takes a member out of the parameters; a missing one reads as null and leaves `present` false.
json::Value take(json::Value& params, std::string_view key, bool& present) {
    present = false;
    if (!params.is_object())
        return json::Value();
    auto& members = params.as_object();
    for (auto it = members.begin(); it != members.end(); ++it)
        if (it->key == key) {
            json::Value out = std::move(it->value);
            members.erase(it);
            present = true;
            return out;
        }
    return json::Value();
}

// "_claude/rateLimit": the chat's reset moment, then the limits of the login the chat runs on.
void on_rate_limit(SessionContext& cx, const json::Value& limit) {
    std::optional<std::int64_t> resets_at;
    const std::string* status = string_at(limit, {"status"});
    if (status && *status == "rejected")
        if (auto seconds = json_lookup::int64_of(limit.find("resetsAt")))
            resets_at = rate_limits::seconds_to_ms(*seconds);
    {
        std::lock_guard lock(cx.shared->limit_resets_at_mutex);
        cx.shared->limit_resets_at = resets_at;
    }

    std::optional<std::string> account;
    try {
        if (auto chat = cx.app->store.get<dom::AgentSession>(Table::Sessions, cx.id))
            account = chat->accountId;
    } catch (const std::exception& e) {
        // Counted as a chat on the main login.
        log()->warn("reading the chat for its rate limits failed session={} error={}", cx.id, e.what());
    }
    if (account) {
        try {
            claude_accounts::record_rate_limit(*cx.app, *account, limit);
        } catch (const std::exception& e) {
            log()->warn("recording an account's rate limits failed session={} error={}", cx.id, e.what());
        }
        return;
    }
    try {
        cx.app->sessions.merge_rate_limits(*cx.app, limit);
    } catch (const std::exception& e) {
        log()->error("merging the host's rate limits failed session={} error={}", cx.id, e.what());
    }
}

// "state_update": the agent working or idle outside the daemon's own turns.
void on_agent_state(SessionContext& cx, const json::Value& update) {
    const std::string* state = string_at(update, {"state"});
    if (state && *state == "idle") {
        cx.shared->busy.store(false);
        if (cx.shared->off_turn.exchange(false)) {
            try {
                cx.settle();
            } catch (const std::exception& e) {
                log()->error("settling the chat failed session={} error={}", cx.id, e.what());
            }
            const std::string* reason = string_at(update, {"stopReason"});
            cx.journal(dom::journal::TurnEnded{reason ? *reason : "end_turn"});
        }
        return;
    }
    cx.shared->busy.store(true);
    bool no_turn;
    {
        std::lock_guard lock(cx.shared->turns_mutex);
        no_turn = cx.shared->turns.empty();
    }
    if (no_turn && !cx.shared->off_turn.exchange(true))
        cx.set_activity(dom::AgentActivity::Working);
}

void store_commands(SessionContext& cx, const json::Value& update) {
    try {
        cx.app->sessions.set_commands(*cx.app, cx.id, available_commands(at_or_null(update, {"availableCommands"})));
    } catch (const std::exception& e) {
        log()->error("storing slash commands failed session={} error={}", cx.id, e.what());
    }
}

// The agent's cron and wake-up tool calls. A refused one says so in the call's journaled result.
void track_alarm_call(SessionContext& cx, json::Value& update) {
    std::optional<alarms::AlarmChange> change;
    {
        std::lock_guard lock(cx.shared->alarm_calls_mutex);
        change = cx.shared->alarm_calls.on_update(update, store::now());
    }
    if (!change)
        return;
    if (change->kind == alarms::AlarmChange::Kind::Refuse) {
        log()->warn("an alarm was refused session={} error={}", cx.id, change->refusal);
        if (!update.is_object())
            return;
        json::Value item = json::Value::object(
            {{"type", "content"},
             {"content", json::Value::object({{"type", "text"}, {"text", alarms::refusal_text(change->refusal)}})}});
        json::Value* content = nullptr;
        for (auto& m : update.as_object())
            if (m.key == "content")
                content = &m.value;
        if (content && content->is_array())
            content->as_array().push_back(std::move(item));
        else
            json_lookup::set_member(update, "content", json::Value(json::Array{std::move(item)}));
        return;
    }
    if (change->kind == alarms::AlarmChange::Kind::Keep) {
        cx.keep_alarm(change->alarm_id);
        return;
    }
    try {
        alarms::record(*cx.app, cx.id, *change);
    } catch (const std::exception& e) {
        log()->error("recording an alarm failed session={} error={}", cx.id, e.what());
    }
}

// Tool output can be large and is of no use to clients; inline media become attachments.
void journal_update(SessionContext& cx, json::Value update) {
    json_lookup::erase_members(update, "rawOutput");
    if (update.is_object())
        for (auto& m : update.as_object())
            if (m.key == "_meta" && m.value.is_object()) {
                for (auto& n : m.value.as_object())
                    if (n.key == "claudeCode")
                        json_lookup::erase_members(n.value, "toolResponse");
                break;
            }
    try {
        attachments::extract_inline_media(*cx.app, update);
    } catch (const std::exception& e) {
        log()->warn("media extraction failed session={} error={}", cx.id, e.what());
    }
    cx.stream(dom::journal::Update{std::move(update)});
}

// Stops recording for a chat found gone; true. The first time, its agent is stopped.
bool mark_gone(SharedState& shared, const std::string& id) {
    if (shared.gone.exchange(true))
        return true;
    log()->info("chat removed; its agent session ends session={}", id);
    if (auto connection = shared.startup.connection())
        connection->close("the chat was removed");
    return true;
}

} // namespace

bool SessionContext::gone_after(const std::exception& failure) {
    if (shared->gone.load())
        return true;
    if (!dynamic_cast<const store::NotFound*>(&failure))
        return false;
    try {
        if (app->store.get<dom::AgentSession>(Table::Sessions, id))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return mark_gone(*shared, id);
}

void SessionContext::journal(const dom::JournalBody& body) {
    if (!shared->records())
        return;
    try {
        app->append_journal(id, body);
    } catch (const std::exception& e) {
        if (!gone_after(e))
            log()->error("journal append failed session={} error={}", id, e.what());
    }
}

void SessionContext::stream(dom::JournalBody body) {
    if (!shared->records())
        return;
    // The writer's NotFound means the chat is not stored: no need to look again.
    auto failed = [shared = shared, id = id](const std::exception& e) {
        if (dynamic_cast<const store::NotFound*>(&e))
            mark_gone(*shared, id);
        else if (!shared->gone.load())
            log()->error("journal append failed session={} error={}", id, e.what());
    };
    try {
        app->stream_journal(id, std::move(body), std::move(failed));
    } catch (const std::exception& e) {
        log()->error("journal append failed session={} error={}", id, e.what());
    }
}

void SessionContext::update(const app::SessionEdit& edit) {
    if (!shared->records())
        return;
    try {
        app->update_session(id, edit);
    } catch (const std::exception& e) {
        if (!gone_after(e))
            log()->error("session update failed session={} error={}", id, e.what());
    }
}

void SessionContext::set_activity(dom::AgentActivity activity) {
    update([activity](dom::AgentSession& chat) { chat.activity = activity; });
}

void SessionContext::setting_failed(const std::string& label, const std::string& error) {
    log()->warn("changing a setting failed session={} error={}", id, error);
    journal(dom::journal::Error{"Changing " + label + " failed: " + error});
}

void SessionContext::keep_alarm(const std::string& alarm_id) {
    if (!shared->records())
        return;
    bool kept = false;
    try {
        app->edit_session(id, [&](dom::AgentSession& chat) { kept = alarms::keep(chat, alarm_id); });
    } catch (const std::exception& e) {
        log()->error("keeping an alarm failed session={} error={}", id, e.what());
        return;
    }
    if (kept)
        journal(resume::notice("Cron job " + alarm_id + " was not deleted; it stays scheduled."));
}

void SessionContext::on_update(json::Value params) {
    try {
        if (shared->loading.load() || !shared->records())
            return;

        bool update_present = false;
        json::Value update = take(params, "update", update_present);
        const std::string kind = acp::update_kind(update).value_or("");

        bool id_present = false;
        json::Value session_id = take(params, "sessionId", id_present);
        bool foreign;
        {
            std::lock_guard lock(shared->acp_session_id_mutex);
            foreign = shared->acp_session_id &&
                      !(session_id.is_string() && session_id.as_string() == *shared->acp_session_id);
        }
        if (foreign) {
            if (!update_present)
                update = json::Value(json::Object{});
            json_lookup::set_member(update, dom::subagent_marker, session_id);
        }

        if (const json::Value* limit = at(update, {"_meta", "_claude/rateLimit"}))
            on_rate_limit(*this, *limit);

        bool journaled = true;
        if (kind == "usage_update") {
            journaled = false;
            if (!foreign)
                this->update([&](dom::AgentSession& chat) { chat.usage = dom::apply_usage_report(chat.usage, update); });
        } else if (kind == "state_update") {
            journaled = false;
            if (!foreign)
                on_agent_state(*this, update);
        } else if (kind == "config_option_update") {
            journaled = false;
            if (!foreign) {
                auto read = config_options(at_or_null(update, {"configOptions"}));
                this->update([&](dom::AgentSession& chat) { replace_config_options(chat, read); });
            }
        } else if (kind == "available_commands_update") {
            journaled = false;
            if (!foreign)
                store_commands(*this, update);
        } else if (kind == "current_mode_update") {
            const std::string* mode = string_at(update, {"currentModeId"});
            std::optional<std::string> mode_id = mode ? std::optional(*mode) : std::nullopt;
            this->update([&](dom::AgentSession& chat) { chat.modeId = mode_id; });
        } else if (kind == "tool_call") {
            if (!foreign)
                track_alarm_call(*this, update);
        } else if (kind == "tool_call_update") {
            const std::string* tool = string_at(update, {"_meta", "claudeCode", "toolName"});
            if (tool && *tool == "Monitor") {
                track_monitor_expiry(at_or_null(update, {"_meta", "claudeCode", "toolResponse"}));
            } else if (!foreign) {
                track_alarm_call(*this, update);
            }
        } else if (kind == "subagent_spawned" || kind == "subagent_update") {
            const std::string* sub = string_at(update, {"sessionId"});
            if (!sub)
                sub = string_at(update, {"subagentSessionId"});
            if (sub) {
                const json::Value* state = at(update, {"state", "state"});
                bool running = !state || !state->is_string() || state->as_string() == "running";
                track_subagent(*sub, running, update);
            }
        } else if (kind == "async_task_spawned" || kind == "async_task_progress" || kind == "async_task_state_update") {
            const std::string* task = string_at(update, {"asyncTaskId"});
            track_background_task(kind, update, task ? *task : std::string());
        }

        if (journaled)
            journal_update(*this, std::move(update));
    } catch (const std::exception& e) {
        log()->error("handling an agent update failed session={} error={}", id, e.what());
    } catch (...) {
        log()->error("handling an agent update failed session={}", id);
    }
}

} // namespace mgd::agents::session
