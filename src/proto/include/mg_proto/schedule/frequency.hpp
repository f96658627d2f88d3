#pragma once
// When a schedule runs (daily at a time, or every so many minutes inside an optional window)
// and where each run happens. Texts are kept exactly as read: "9:5" stays "9:5".

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::schedule {

// Numbered from Monday (0) to Sunday (6).
enum class Weekday : std::uint8_t { Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };

inline std::size_t weekday_index(Weekday day) noexcept { return static_cast<std::size_t>(day); }

struct ScheduleWindow {
    std::string from;
    std::string to;
    std::vector<Weekday> weekdays; // empty restricts no day

    static constexpr std::string_view json_name = "ScheduleWindow";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("from", &ScheduleWindow::from), required("to", &ScheduleWindow::to),
                          required("weekdays", &ScheduleWindow::weekdays)};
    }
    friend bool operator==(const ScheduleWindow&, const ScheduleWindow&) = default;
};

struct EveryFrequency {
    std::uint32_t minutes = 0;
    std::optional<ScheduleWindow> window;

    static constexpr std::string_view json_name = "Every";
    static constexpr std::string_view json_expecting = "struct variant ScheduleFrequency::Every";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("minutes", &EveryFrequency::minutes), optional("window", &EveryFrequency::window)};
    }
    friend bool operator==(const EveryFrequency&, const EveryFrequency&) = default;
};

struct DailyFrequency {
    std::string at; // local "HH:MM"
    std::vector<Weekday> weekdays;

    static constexpr std::string_view json_name = "Daily";
    static constexpr std::string_view json_expecting = "struct variant ScheduleFrequency::Daily";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("at", &DailyFrequency::at), required("weekdays", &DailyFrequency::weekdays)};
    }
    friend bool operator==(const DailyFrequency&, const DailyFrequency&) = default;
};

using ScheduleFrequency = std::variant<EveryFrequency, DailyFrequency>;

struct TimeOfDay {
    std::uint32_t hour = 0;   // 0..23
    std::uint32_t minute = 0; // 0..59
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// Reads "H:M": each part one or more ASCII digits after at most one "+", hour below 24 and
// minute below 60. Anything else (spaces, a second ":", a sign "-") gives none.
std::optional<TimeOfDay> parse_time(std::string_view text) noexcept;

struct WorkspaceTarget {
    std::string workspaceId;

    static constexpr std::string_view json_name = "Workspace";
    static constexpr std::string_view json_expecting = "struct variant ScheduleTarget::Workspace";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &WorkspaceTarget::workspaceId)};
    }
    friend bool operator==(const WorkspaceTarget&, const WorkspaceTarget&) = default;
};

struct NewWorktreeTarget {
    std::optional<std::string> baseRef;

    static constexpr std::string_view json_name = "NewWorktree";
    static constexpr std::string_view json_expecting = "struct variant ScheduleTarget::NewWorktree";
    static constexpr std::array<std::string_view, 1> json_sparse_nulls = {"baseRef"};
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("baseRef", &NewWorktreeTarget::baseRef)};
    }
    friend bool operator==(const NewWorktreeTarget&, const NewWorktreeTarget&) = default;
};

using ScheduleTarget = std::variant<WorkspaceTarget, NewWorktreeTarget>;

} // namespace mg_proto::schedule

MG_JSON_ENUM(mg_proto::schedule::Weekday, "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday");
MG_JSON_UNION(mg_proto::schedule::ScheduleFrequency, "ScheduleFrequency", "type", "every", "daily");
MG_JSON_UNION(mg_proto::schedule::ScheduleTarget, "ScheduleTarget", "type", "workspace", "newWorktree");

namespace mg_proto::json {
template <>
struct UnknownTagText<mg_proto::schedule::ScheduleFrequency> {
    static constexpr std::string_view text = "Unknown schedule frequency ";
};
template <>
struct UnknownTagText<mg_proto::schedule::ScheduleTarget> {
    static constexpr std::string_view text = "Unknown schedule target ";
};
} // namespace mg_proto::json
