#pragma once
// The tracker of an agent's cron and wake-up tool calls ("CronCreate", "CronDelete",
// "ScheduleWakeup"): what each call asked and answered, turned into a change of the chat's
// alarms once the call has finished.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/domain/alarms.hpp"
#include "mg_proto/json.hpp"

namespace mgd::agents::alarms {

// One change to a chat's alarm list.
struct AlarmChange {
    // Refuse: the call asked for a time the host cannot keep; nothing changes.
    enum class Kind { Set, Remove, Keep, Refuse };
    Kind kind = Kind::Set;
    std::string alarm_id;               // Remove, Keep; Set: the alarm's id
    mg_proto::domain::AgentAlarm alarm; // Set
    std::string refusal{};              // Refuse: why, for the call's result
};

// The text added to a refused call's result.
std::string refusal_text(std::string_view why);

// The texts of the update's content items ("content"."text"), joined with newlines.
std::string result_text(const mg_proto::json::Value& update);
// The days after "Auto-expires after " in a cron tool's result; 7 without one.
std::int64_t cron_expiry_days(std::string_view text);
// What a finished call of `tool` changes; none for malformed data.
std::optional<AlarmChange> change(std::string_view tool, const mg_proto::json::Value& input,
                                  const mg_proto::json::Value& response, std::string_view text, std::int64_t now_ms);

class AlarmCalls {
public:
    // One tool_call or tool_call_update; the change once a watched call completed (or a cron
    // deletion failed).
    std::optional<AlarmChange> on_update(const mg_proto::json::Value& update, std::int64_t now_ms);

private:
    std::map<std::string, std::string, std::less<>> tools_;
    std::map<std::string, mg_proto::json::Value, std::less<>> inputs_;
    std::map<std::string, mg_proto::json::Value, std::less<>> responses_;
};

} // namespace mgd::agents::alarms
