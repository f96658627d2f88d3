/*
 * Defines the JSON records for a chat's alarms and for its retry after a usage limit. Each record
 * names its keys in json_fields, where a key is tied to a member and marked required or optional,
 * and compares by value through a defaulted operator==.
 */
#pragma once
// A chat's wake-ups and cron jobs, and the automatic resend after a usage limit resets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class AlarmKind { Wakeup, Cron };

} // namespace mg_proto::domain

// The texts follow the order of the enumerators, Wakeup as "wakeup" and Cron as "cron", so a new
// kind needs its text at the same position. The macro stands outside the namespace and names the
// type in full.
MG_JSON_ENUM(mg_proto::domain::AlarmKind, "wakeup", "cron");

namespace mg_proto::domain {

// The id every wake-up carries, so that a chat has at most one.
inline constexpr std::string_view wakeup_alarm_id = "wakeup";

struct AgentAlarm {
    std::string id;
    AlarmKind kind = AlarmKind::Wakeup;
    std::string prompt;
    std::optional<std::string> cron;
    std::optional<std::string> schedule;
    bool recurring = false;
    bool durable = false;
    std::int64_t nextFireAt = 0;
    std::optional<std::int64_t> expiresAt;
    bool heldByAgent = true;
    bool cancelling = false;

    static constexpr std::string_view json_name = "AgentAlarm";
    // A member added to the struct must be listed here as well: the defaulted comparison picks it
    // up by itself, the JSON form does not. The std::optional members are the ones marked
    // optional.
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &AgentAlarm::id),
                          required("kind", &AgentAlarm::kind),
                          required("prompt", &AgentAlarm::prompt),
                          optional("cron", &AgentAlarm::cron),
                          optional("schedule", &AgentAlarm::schedule),
                          required("recurring", &AgentAlarm::recurring),
                          required("durable", &AgentAlarm::durable),
                          required("nextFireAt", &AgentAlarm::nextFireAt),
                          optional("expiresAt", &AgentAlarm::expiresAt),
                          required("heldByAgent", &AgentAlarm::heldByAgent),
                          required("cancelling", &AgentAlarm::cancelling)};
    }
    // Field by field; lists of alarms compare pairwise in order.
    friend bool operator==(const AgentAlarm&, const AgentAlarm&) = default;
};

struct LimitRetry {
    std::int64_t resetsAt = 0;
    // Off unless set, so a default-made record asks for no resend.
    bool enabled = false;

    static constexpr std::string_view json_name = "LimitRetry";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("resetsAt", &LimitRetry::resetsAt), required("enabled", &LimitRetry::enabled)};
    }
    friend bool operator==(const LimitRetry&, const LimitRetry&) = default;
};

} // namespace mg_proto::domain
