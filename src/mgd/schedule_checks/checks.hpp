#pragma once
// A schedule's pre-run check: the command in the user's shell, in the schedule's folder, with its
// variables and under its time limit, in a process group of its own that is killed whole when
// the limit passes; and what its output means for the run.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/schedule/check.hpp"
#include "mg_proto/schedule/settings.hpp"

namespace mgd::app {
class App;
}

namespace mgd::schedule_checks {

namespace sch = mg_proto::schedule;

inline constexpr std::size_t output_limit = 65536;
inline constexpr std::size_t stderr_lines = 20;

struct Location {
    std::filesystem::path folder;
    std::optional<std::string> workspace_id;
};

Location location(app::App& app, const sch::ScheduleSettings& settings);

boost::asio::awaitable<sch::ScheduleCheckReport> run(app::App& app, std::optional<std::string> schedule_id,
                                                     sch::ScheduleSettings settings, std::filesystem::path state);
// A trial against a private copy of the schedule's state folder; outputs cut to the limit. An id
// is looked up first (an unknown one fails) and only its stored id names the state folder. The
// trial ends when the client that asked for it leaves.
boost::asio::awaitable<sch::ScheduleCheckReport> test(app::App& app, std::optional<std::string> schedule_id,
                                                      sch::ScheduleSettings settings,
                                                      std::optional<std::uint64_t> connection = std::nullopt);

// End the checks that lost their reason: their process groups are killed, their trial folders
// removed, and their runs fail with "the check was stopped". After stop_all no check starts.
void stop_for_connection(std::uint64_t connection);
void stop_for_schedule(std::string_view schedule_id);
void stop_all();

sch::ScheduleCheckOutcome outcome(const sch::ScheduleCheckReport& report);
std::string failure_text(std::optional<std::int32_t> exit_code, bool timed_out, std::string_view stderr_text);
std::string prompt_section(std::string_view output);
void copy_dir(const std::filesystem::path& from, const std::filesystem::path& to);

// The first `limit` bytes of a UTF-8 text, shortened to a character boundary.
std::string cut_utf8(std::string_view text, std::size_t limit);

} // namespace mgd::schedule_checks
