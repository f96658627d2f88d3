/*
 * Describes the parameters of requests that create, change, archive, run, test and mark schedules
 * as plain records. Each record pairs its JSON keys with member pointers in json_fields, so
 * generic JSON code can walk the tuple without knowing the type. A std::optional member is listed
 * with optional and any other with required; change the member and its entry together. The records
 * only hold data and check nothing themselves.
 */
#pragma once
// Parameters of the schedule kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

struct ScheduleCreate {
    carried::ScheduleSettings settings;

    static constexpr std::string_view json_name = "ScheduleCreate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("settings", &ScheduleCreate::settings)};
    }
    // Needs operator== on carried::ScheduleSettings. Without one this default would be defined as
    // deleted, and only code that compares would fail to compile.
    friend bool operator==(const ScheduleCreate&, const ScheduleCreate&) = default;
};

struct ScheduleUpdate {
    std::string scheduleId;
    // Same type as in ScheduleCreate and ScheduleCheckTest, so a field added to the settings
    // reaches all three requests at once.
    carried::ScheduleSettings settings;

    static constexpr std::string_view json_name = "ScheduleUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("scheduleId", &ScheduleUpdate::scheduleId), required("settings",
                                  &ScheduleUpdate::settings)};
    }
    friend bool operator==(const ScheduleUpdate&, const ScheduleUpdate&) = default;
};

// bySessionId: the run chat that asks for the archive, if any.
struct ScheduleArchive {
    std::string scheduleId;
    std::optional<std::string> bySessionId;

    static constexpr std::string_view json_name = "ScheduleArchive";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("scheduleId", &ScheduleArchive::scheduleId), optional("bySessionId",
                                  &ScheduleArchive::bySessionId)};
    }
    friend bool operator==(const ScheduleArchive&, const ScheduleArchive&) = default;
};

struct ScheduleRunNow {
    std::string scheduleId;
    // The false is only the value of a fresh object. The key is listed as required, so do not rely
    // on it for a message that leaves the key out.
    bool skipCheck = false;

    static constexpr std::string_view json_name = "ScheduleRunNow";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("scheduleId", &ScheduleRunNow::scheduleId), required("skipCheck",
                                  &ScheduleRunNow::skipCheck)};
    }
    friend bool operator==(const ScheduleRunNow&, const ScheduleRunNow&) = default;
};

// Tries the check of the settings, seeded by a schedule's saved state when one is named.
struct ScheduleCheckTest {
    std::optional<std::string> scheduleId;
    // Always sent, even when a schedule is named, so settings that were not saved yet can be tried
    // against that schedule's saved state.
    carried::ScheduleSettings settings;

    static constexpr std::string_view json_name = "ScheduleCheckTest";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("scheduleId", &ScheduleCheckTest::scheduleId), required("settings",
                                  &ScheduleCheckTest::settings)};
    }
    friend bool operator==(const ScheduleCheckTest&, const ScheduleCheckTest&) = default;
};

// Marks the runs of one schedule read, or of every schedule.
struct ScheduleMarkRunsRead {
    // None is the widest choice, every schedule, and it is what a fresh object holds. An empty
    // string is a set value, not none.
    std::optional<std::string> scheduleId;

    static constexpr std::string_view json_name = "ScheduleMarkRunsRead";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("scheduleId", &ScheduleMarkRunsRead::scheduleId)};
    }
    friend bool operator==(const ScheduleMarkRunsRead&, const ScheduleMarkRunsRead&) = default;
};

} // namespace mg_proto::messages::requests
