#pragma once
// The part of a schedule that the user edits. The record checks types only; names, projects,
// agents and counts are checked when a schedule is saved.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/schedule/check.hpp"
#include "mg_proto/schedule/frequency.hpp"

namespace mg_proto::schedule {

// Whether a run's chat is flagged unread each time it settles after working.
enum class ScheduleNewRuns : std::uint8_t { Unread, Read };

// One agent configuration choice applied to each run's chat.
struct ScheduleConfigValue {
    std::string configId;
    std::string value;

    static constexpr std::string_view json_name = "ScheduleConfigValue";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("configId", &ScheduleConfigValue::configId),
                          required("value", &ScheduleConfigValue::value)};
    }
    friend bool operator==(const ScheduleConfigValue&, const ScheduleConfigValue&) = default;
};

struct ScheduleSettings {
    std::string name;
    std::string projectId;
    std::string agentId;
    std::vector<domain::PromptContent> prompt;
    std::vector<ScheduleConfigValue> config;
    ScheduleTarget target;
    ScheduleFrequency frequency;
    ScheduleNewRuns newRuns = ScheduleNewRuns::Unread;
    std::uint32_t keepRuns = 0;
    std::optional<ScheduleCheck> check;
    bool enabled = false;
    std::optional<std::string> accountId; // an empty text is a present id

    static constexpr std::string_view json_name = "ScheduleSettings";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("name", &ScheduleSettings::name),
                          required("projectId", &ScheduleSettings::projectId),
                          required("agentId", &ScheduleSettings::agentId),
                          required("prompt", &ScheduleSettings::prompt),
                          required("config", &ScheduleSettings::config),
                          required("target", &ScheduleSettings::target),
                          required("frequency", &ScheduleSettings::frequency),
                          required("newRuns", &ScheduleSettings::newRuns),
                          required("keepRuns", &ScheduleSettings::keepRuns),
                          optional("check", &ScheduleSettings::check),
                          required("enabled", &ScheduleSettings::enabled),
                          optional("accountId", &ScheduleSettings::accountId)};
    }
    friend bool operator==(const ScheduleSettings&, const ScheduleSettings&) = default;
};

} // namespace mg_proto::schedule

MG_JSON_ENUM(mg_proto::schedule::ScheduleNewRuns, "unread", "read");
