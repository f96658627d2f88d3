// The subagents and background tasks an agent runs, as the chat record lists them for clients
// and for the sleep planner; and the time-outs of the agent's monitors.

#include <limits>
#include <string>

#include "mgd/agents/json_lookup.hpp"
#include "mgd/agents/session/context.hpp"
#include "mgd/store/store.hpp"

namespace mgd::agents::session {

namespace {

using json_lookup::string_at;

// Keeps an absent text apart from an empty one: "" comes back as a value, so it can overwrite a
// field, while nullopt leaves the field alone.
std::optional<std::string> optional_string(const json::Value& v, std::string_view key) {
    const std::string* s = string_at(v, {key});
    return s ? std::optional(*s) : std::nullopt;
}

// An idle or monitoring chat follows what still runs; other activities are a turn's or the user's.
void apply_activity_rule(dom::AgentSession& chat) {
    using A = dom::AgentActivity;
    if (chat.activity != A::Idle && chat.activity != A::Monitoring)
        return;
    chat.activity = chat.runningSubagents.empty() && chat.backgroundTasks.empty() ? A::Idle : A::Monitoring;
}

// Clamps instead of overflowing, which is undefined for signed integers. A sum overflows only when
// both operands have the same sign, so the sign of `b` picks the limit: max - 5 plus 10 gives max,
// and min + 5 plus -10 gives min.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

} // namespace

void SessionContext::track_subagent(const std::string& subagent_id, bool running, const json::Value& update) {
    std::optional<std::string> title = optional_string(update, "description");
    if (!title)
        title = optional_string(update, "title");
    this->update([&](dom::AgentSession& chat) {
        auto& list = chat.runningSubagents;
        std::optional<std::string> old_title;
        auto it = std::find_if(list.begin(), list.end(), [&](const dom::RunningSubagent& s) { return s.id == subagent_id; });
        // An earlier entry is removed first, so a repeated start does not list the id twice but
        // moves it to the end. Its title is kept for an update that brings none: "Search" stays
        // "Search" when neither description nor title is given.
        if (it != list.end()) {
            old_title = it->title;
            list.erase(it);
        }
        if (running)
            list.push_back({subagent_id, title ? *title : old_title.value_or("")});
        apply_activity_rule(chat);
    });
}

void SessionContext::track_background_task(const std::string& kind, const json::Value& update,
                                           const std::string& task_id) {
    const std::string* state = string_at(update, {"state"});
    // Only these three states end a task. An update with another state, or with none, falls
    // through to the field changes further down.
    bool ended = kind == "async_task_state_update" && state &&
                 (*state == "failed" || *state == "stopped" || *state == "completed");
    std::int64_t now = store::now();
    this->update([&](dom::AgentSession& chat) {
        auto& tasks = chat.backgroundTasks;
        if (kind == "async_task_spawned") {
            dom::BackgroundTask t;
            t.id = task_id;
            t.name = optional_string(update, "name").value_or("");
            t.taskType = optional_string(update, "taskType").value_or("");
            t.description = optional_string(update, "description").value_or("");
            t.toolCallId = optional_string(update, "toolCallId");
            t.outputFilePath = optional_string(update, "outputFilePath");
            // The moment the daemon handled the spawn; track_monitor_expiry counts a monitor's
            // time-out from here.
            t.startedAt = now;
            tasks.push_back(std::move(t));
        } else if (ended) {
            std::erase_if(tasks, [&](const dom::BackgroundTask& t) { return t.id == task_id; });
        } else {
            // A change to a task that is not listed is dropped rather than added, and a field
            // missing from the update keeps its old value.
            auto it = std::find_if(tasks.begin(), tasks.end(), [&](const dom::BackgroundTask& t) { return t.id == task_id; });
            if (it != tasks.end()) {
                if (auto d = optional_string(update, "description"))
                    it->description = std::move(*d);
                if (auto c = optional_string(update, "toolCallId"))
                    it->toolCallId = std::move(c);
                if (auto p = optional_string(update, "outputFilePath"))
                    it->outputFilePath = std::move(p);
            }
        }
        apply_activity_rule(chat);
    });
}

void SessionContext::track_monitor_expiry(const json::Value& tool_response) {
    const std::string* task_id = string_at(tool_response, {"taskId"});
    auto timeout = json_lookup::int64_of(tool_response.find("timeoutMs"));
    // A time-out of zero sets no expiry, just like one that is missing.
    if (!task_id || !timeout || *timeout == 0)
        return;
    std::string task = *task_id;
    std::int64_t timeout_ms = *timeout;
    update([&](dom::AgentSession& chat) {
        for (auto& t : chat.backgroundTasks)
            if (t.id == task) {
                // Counted from the start of the task, not from the arrival of this response: a
                // start at 1000 with a time-out of 500 expires at 1500. The task must already be
                // listed; otherwise the expiry is not kept.
                t.expiresAt = saturating_add(t.startedAt, timeout_ms);
                return;
            }
    });
}

} // namespace mgd::agents::session
