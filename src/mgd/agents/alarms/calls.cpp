/*
 * Watches an agent's tool calls and turns finished CronCreate, CronDelete and ScheduleWakeup calls
 * into AlarmChange values. A call's name, input and response may arrive in different updates, so
 * AlarmCalls::on_update gathers them by toolCallId until the status is final, then hands them to
 * change. No value means there is nothing to do; a Refuse change means the call named a time that
 * is out of range. Nothing is stored in a chat here.
 */
#include "mgd/agents/alarms/calls.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <utility>

#include "mgd/agents/cron.hpp"
#include "mgd/agents/json_lookup.hpp"
#include "mgd/text/text.hpp"

namespace mgd::agents::alarms {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
using json_lookup::int64_of;
using json_lookup::string_at;

namespace {

constexpr std::int64_t day_ms = 86'400'000;

// No value for a missing key and for one that is not a boolean, so callers can chain value_or to
// the next source.
std::optional<bool> bool_at(const json::Value& v, std::string_view key) {
    const auto* m = v.find(key);
    if (m && m->is_bool())
        return m->as_bool();
    return std::nullopt;
}

// The whole text has to be a number. from_chars takes a minus but no plus, hence the skip: "+90"
// gives 90 and "-5" gives -5, while "90x", "+" and a number too big for 64 bits give nothing.
std::optional<std::int64_t> signed_number(std::string_view text) {
    std::int64_t n = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    auto [p, ec] = std::from_chars(begin, end, n);
    if (ec != std::errc{} || p != end || begin == end)
        return std::nullopt;
    return n;
}

std::string_view trim(std::string_view s) { return text::trim_ascii(s); }

AlarmChange refused(std::string why) {
    AlarmChange c;
    c.kind = AlarmChange::Kind::Refuse;
    c.refusal = std::move(why);
    return c;
}

std::optional<AlarmChange> cron_create(const json::Value& input, const json::Value& response, std::string_view text,
                                       std::int64_t now) {
    // The id is made by the agent and so comes from the response, while the expression is taken
    // from the input. Without both there is no alarm to record.
    const std::string* id = string_at(response, {"id"});
    const std::string* expression = string_at(input, {"cron"});
    if (!id || !expression)
        return std::nullopt;
    dom::AgentAlarm a;
    a.id = *id;
    a.kind = dom::AlarmKind::Cron;
    a.cron = *expression;
    // The response outranks the input, as it tells what was really set up. With "recurring" false
    // in the response and true in the input the result is false; with neither, recurring is true
    // and durable is false.
    a.recurring = bool_at(response, "recurring").value_or(bool_at(input, "recurring").value_or(true));
    a.durable = bool_at(response, "durable").value_or(bool_at(input, "durable").value_or(false));
    // A time given by the agent is used as it is; the expression is evaluated only without one. An
    // out-of-range time is refused, not replaced by a computed one.
    if (auto at = int64_of(response.find("nextFireAt"))) {
        if (!cron::in_range(*at))
            return refused("nextFireAt " + std::to_string(*at) + " lies out of range");
        a.nextFireAt = *at;
    } else {
        try {
            auto next = cron::next_fire(*expression, now);
            if (!next)
                return std::nullopt;
            a.nextFireAt = *next;
        } catch (const std::exception&) {
            // An expression that cannot be evaluated gives no change, unlike the refusals for
            // times out of range.
            return std::nullopt;
        }
    }
    if (const std::string* prompt = string_at(input, {"prompt"}))
        a.prompt = *prompt;
    if (const std::string* schedule = string_at(response, {"humanSchedule"}))
        a.schedule = *schedule;
    if (a.recurring) {
        // The span counts from now, not from the first fire time: 7 days add 604,800,000 ms. The
        // product is tested for overflow before the sum is tested for range. One-time alarms get
        // no expiry.
        const auto days = cron_expiry_days(text);
        std::int64_t span = 0;
        std::optional<std::int64_t> expires;
        if (!__builtin_mul_overflow(days, day_ms, &span))
            expires = cron::add_in_range(now, span);
        if (!expires)
            return refused("an expiry after " + std::to_string(days) + " days lies out of range");
        a.expiresAt = *expires;
    }
    // cancel reads this flag to decide whether an awake agent has to be forgotten.
    a.heldByAgent = true;
    a.cancelling = false;
    return AlarmChange{AlarmChange::Kind::Set, a.id, a};
}

std::optional<AlarmChange> schedule_wakeup(const json::Value& input, const json::Value& response,
                                           std::string_view text, std::int64_t now) {
    // Either side can say that the wake-up is off. The fixed id is enough to find it, since a chat
    // holds at most one alarm under "wakeup".
    if (bool_at(input, "stop").value_or(false) || bool_at(response, "stopped").value_or(false))
        return AlarmChange{AlarmChange::Kind::Remove, "wakeup", {}};
    // Three sources in order: the response's scheduledFor, the "(in ...s)" part of the text, then
    // the input's delaySeconds. An out-of-range value in the first two is refused and does not
    // fall through.
    std::optional<std::int64_t> due = int64_of(response.find("scheduledFor"));
    if (due && !cron::in_range(*due))
        return refused("scheduledFor " + std::to_string(*due) + " lies out of range");
    if (!due) {
        if (auto open = text.find("(in "); open != std::string_view::npos) {
            // Past the four characters of "(in ". "(in 90s)" yields 90 and so now + 90,000 ms.
            // "(in 5 minutes)" also has an "s)", but "5 minute" is no number, so the next source
            // is tried.
            auto close = text.find("s)", open + 4);
            if (close != std::string_view::npos)
                if (auto secs = signed_number(trim(text.substr(open + 4, close - open - 4)))) {
                    std::int64_t ms = 0;
                    if (!__builtin_mul_overflow(*secs, std::int64_t{1000}, &ms))
                        due = cron::add_in_range(now, ms);
                    if (!due)
                        return refused("a wake-up in " + std::to_string(*secs) + " seconds lies out of range");
                }
        }
    }
    if (!due) {
        if (const auto* delay = input.find("delaySeconds"); delay && delay->is_number()) {
            // The requested delay is held between one minute and one hour: 30 becomes 60 and 7200
            // becomes 3600. Fractions of a millisecond are cut off.
            double secs = std::clamp(delay->to_double(), 60.0, 3600.0);
            due = now + static_cast<std::int64_t>(std::trunc(secs * 1000.0));
        }
    }
    if (!due)
        return std::nullopt;
    dom::AgentAlarm a;
    // The same id each time, so a new wake-up replaces the one before when the change is applied.
    a.id = "wakeup";
    a.kind = dom::AlarmKind::Wakeup;
    if (const std::string* prompt = string_at(input, {"prompt"}))
        a.prompt = *prompt;
    a.recurring = false;
    a.durable = false;
    a.nextFireAt = *due;
    a.heldByAgent = true;
    a.cancelling = false;
    return AlarmChange{AlarmChange::Kind::Set, a.id, a};
}

} // namespace

std::string refusal_text(std::string_view why) {
    return "The host set no alarm for this call: " + std::string(why) + ".";
}

std::string result_text(const json::Value& update) {
    std::string out;
    // A flag rather than a test for empty output, so an empty first text still gets its line
    // break: "" and "a" give "\na". Items without text add no break.
    bool first = true;
    if (const auto* content = update.find("content"); content && content->is_array())
        for (const auto& item : content->as_array())
            if (const std::string* text = string_at(item, {"content", "text"})) {
                if (!std::exchange(first, false))
                    out += '\n';
                out += *text;
            }
    return out;
}

// Falls back to 7 unless a whole word after the marker is a number: "Auto-expires after 3 days"
// gives 3, while "Auto-expires after 3days" gives 7.
std::int64_t cron_expiry_days(std::string_view text) {
    constexpr std::string_view marker = "Auto-expires after ";
    auto at = text.find(marker);
    if (at == std::string_view::npos)
        return 7;
    auto rest = text.substr(at + marker.size());
    auto begin = rest.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return 7;
    rest = rest.substr(begin);
    auto word = rest.substr(0, rest.find_first_of(" \t\r\n"));
    std::int64_t n = 0;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
    if (ec != std::errc{} || p != word.data() + word.size())
        return 7;
    return n;
}

std::optional<AlarmChange> change(std::string_view tool, const json::Value& input, const json::Value& response,
                                  std::string_view text, std::int64_t now) {
    if (tool == "CronCreate")
        return cron_create(input, response, text, now);
    if (tool == "CronDelete") {
        // The response's id comes first; the input's is used when the response has none.
        const std::string* id = string_at(response, {"id"});
        if (!id)
            id = string_at(input, {"id"});
        if (!id)
            return std::nullopt;
        return AlarmChange{AlarmChange::Kind::Remove, *id, {}};
    }
    if (tool == "ScheduleWakeup")
        return schedule_wakeup(input, response, text, now);
    return std::nullopt;
}

// Has to see a call's updates in order, as each may bring a piece. Calls of other tools are never
// remembered, so they end at the lookup in tools_.
std::optional<AlarmChange> AlarmCalls::on_update(const json::Value& update, std::int64_t now) {
    const std::string* call = string_at(update, {"toolCallId"});
    if (!call)
        return std::nullopt;
    // The name may be missing from later updates, so it is kept under the call's id.
    if (const std::string* name = string_at(update, {"_meta", "claudeCode", "toolName"}))
        if (*name == "CronCreate" || *name == "CronDelete" || *name == "ScheduleWakeup")
            tools_.insert_or_assign(*call, *name);
    auto tool = tools_.find(*call);
    if (tool == tools_.end())
        return std::nullopt;
    // A later input replaces an earlier one as a whole; anything that is not an object is ignored.
    if (const auto* input = update.find("rawInput"); input && input->is_object())
        inputs_.insert_or_assign(*call, *input);
    if (const auto* response = json_lookup::at(update, {"_meta", "claudeCode", "toolResponse"});
        response && !response->is_null())
        responses_.insert_or_assign(*call, *response);

    const std::string* status = string_at(update, {"status"});
    // Anything but a final status keeps the gathered pieces for the next update.
    if (!status || (*status != "failed" && *status != "completed"))
        return std::nullopt;
    // Copied because the map entry is erased before the name is used.
    std::string name = tool->second;
    json::Value input, response;
    if (auto it = inputs_.find(*call); it != inputs_.end()) {
        input = std::move(it->second);
        inputs_.erase(it);
    }
    if (auto it = responses_.find(*call); it != responses_.end()) {
        response = std::move(it->second);
        responses_.erase(it);
    }
    // With all three entries gone, a repeated final status gives no second change unless it brings
    // the tool name again.
    tools_.erase(tool);
    if (*status == "failed") {
        // The alarm still exists after a failed delete, so Keep clears its cancelling mark. Other
        // failed calls changed nothing.
        if (name == "CronDelete")
            if (const std::string* id = string_at(input, {"id"}))
                return AlarmChange{AlarmChange::Kind::Keep, *id, {}};
        return std::nullopt;
    }
    // The text comes from this last update alone; content sent in earlier ones is not gathered.
    return change(name, input, response, result_text(update), now);
}

} // namespace mgd::agents::alarms
