#pragma once
// A schedule's pre-run check: the command, the verdict of its last run, and what one run gave.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/json.hpp"

namespace mg_proto::schedule {

struct ScheduleCheck {
    std::string command; // run by the user's shell with "-c"
    std::uint32_t timeoutSecs = 0;

    static constexpr std::string_view json_name = "ScheduleCheck";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("command", &ScheduleCheck::command),
                          required("timeoutSecs", &ScheduleCheck::timeoutSecs)};
    }
    friend bool operator==(const ScheduleCheck&, const ScheduleCheck&) = default;
};

// Exit 0 with nothing but white space printed: the run does not start.
struct CheckSkipped {
    static constexpr std::string_view json_name = "Skipped";
    static constexpr std::string_view json_expecting = "struct variant ScheduleCheckOutcome::Skipped";
    static auto json_fields() { return std::tuple{}; }
    friend bool operator==(const CheckSkipped&, const CheckSkipped&) = default;
};

// Exit 0 with output: the run starts with the output added to its prompt.
struct CheckRan {
    static constexpr std::string_view json_name = "Ran";
    static constexpr std::string_view json_expecting = "struct variant ScheduleCheckOutcome::Ran";
    static auto json_fields() { return std::tuple{}; }
    friend bool operator==(const CheckRan&, const CheckRan&) = default;
};

// Any other ending, a check that could not start included.
struct CheckFailed {
    std::optional<std::int32_t> exitCode; // none after a signal, the timeout or a failed start
    bool timedOut = false;
    std::string stderr_; // "stderr" on the wire: its tail, or why the check did not start

    static constexpr std::string_view json_name = "Failed";
    static constexpr std::string_view json_expecting = "struct variant ScheduleCheckOutcome::Failed";
    static constexpr std::array<std::string_view, 1> json_sparse_nulls = {"exitCode"};
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("exitCode", &CheckFailed::exitCode), required("timedOut", &CheckFailed::timedOut),
                          required("stderr", &CheckFailed::stderr_)};
    }
    friend bool operator==(const CheckFailed&, const CheckFailed&) = default;
};

using ScheduleCheckOutcome = std::variant<CheckSkipped, CheckRan, CheckFailed>;

} // namespace mg_proto::schedule

MG_JSON_UNION(mg_proto::schedule::ScheduleCheckOutcome, "ScheduleCheckOutcome", "type", "skipped", "ran", "failed");

namespace mg_proto::json {
template <>
struct UnknownTagText<mg_proto::schedule::ScheduleCheckOutcome> {
    static constexpr std::string_view text = "Unknown check outcome ";
};
} // namespace mg_proto::json

namespace mg_proto::schedule {

struct ScheduleCheckResult {
    std::int64_t at = 0; // when the outcome was recorded, ms since the epoch
    ScheduleCheckOutcome outcome;

    static constexpr std::string_view json_name = "ScheduleCheckResult";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("at", &ScheduleCheckResult::at), required("outcome", &ScheduleCheckResult::outcome)};
    }
    friend bool operator==(const ScheduleCheckResult&, const ScheduleCheckResult&) = default;
};

// What one run of the check command gave; only ever written (the reply of a check test).
struct ScheduleCheckReport {
    std::optional<std::int32_t> exitCode; // none when a signal or the timeout stopped it
    bool timedOut = false;
    std::string stdout_; // "stdout" on the wire
    std::string stderr_; // "stderr" on the wire

    static constexpr std::string_view json_name = "ScheduleCheckReport";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("exitCode", &ScheduleCheckReport::exitCode),
                          required("timedOut", &ScheduleCheckReport::timedOut),
                          required("stdout", &ScheduleCheckReport::stdout_),
                          required("stderr", &ScheduleCheckReport::stderr_)};
    }
    friend bool operator==(const ScheduleCheckReport&, const ScheduleCheckReport&) = default;
};

} // namespace mg_proto::schedule
