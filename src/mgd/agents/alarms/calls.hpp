#pragma once
// The tracker of an agent's cron and wake-up tool calls. It records nothing yet: the agent
// alarms build on it; until then no tool call changes an alarm.

#include <cstdint>
#include <optional>
#include <string>

#include "mg_proto/json.hpp"

namespace mgd::agents::alarms {

// What one tool-call update asks of the chat's alarms.
struct AlarmChange {
    enum class Kind { Keep, Record };
    Kind kind = Kind::Record;
    std::string alarm_id;        // Keep: the alarm whose cancelling mark is cleared
    mg_proto::json::Value call;  // Record: what the alarms module stores
};

class AlarmCalls {
public:
    std::optional<AlarmChange> on_update(const mg_proto::json::Value& /*update*/, std::int64_t /*now_ms*/) {
        return std::nullopt;
    }
};

} // namespace mgd::agents::alarms
