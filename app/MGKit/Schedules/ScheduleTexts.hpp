#pragma once
// The plain texts of schedule records: weekdays, durations, frequencies, windows, check outcomes,
// and the texts that read against the current time (next run, timing line, last check).

#include <cstdint>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "mg_proto/schedule/schedule.hpp"

namespace mgkit {

using mg_proto::schedule::Schedule;
using mg_proto::schedule::ScheduleCheckOutcome;
using mg_proto::schedule::ScheduleCheckReport;
using mg_proto::schedule::ScheduleFrequency;
using mg_proto::schedule::ScheduleNewRuns;
using mg_proto::schedule::ScheduleWindow;
using mg_proto::schedule::Weekday;

inline constexpr std::uint32_t defaultKeepRuns = 5;
inline constexpr std::uint32_t defaultCheckTimeoutSecs = 120;

// Monday first.
const std::vector<Weekday>& allWeekdays();
const std::vector<Weekday>& workdays();

// "Mon" … "Sun", and its first letter.
QString shortName(Weekday day);
QString initial(Weekday day);
// "Unread", "Read".
QString title(ScheduleNewRuns newRuns);

// 45 → "45 min", 90 → "1 h 30 min", 120 → "2 h".
QString durationText(std::uint32_t minutes);
// "Daily" for none or all seven, else "Mon, Wed, Fri"; order and repeats do not matter.
QString daysText(const std::vector<Weekday>& days);
// "09:00–17:00", "09:00–17:00 weekdays", "22:00–06:00 Sat, Sun".
QString windowSummary(const ScheduleWindow& window);
// "Daily at 09:00", "Every 1 h 30 min, 09:00–17:00 weekdays".
QString frequencySummary(const ScheduleFrequency& frequency);

// "skipped", "ran", "timed out", "failed", "failed (exit 1)".
QString outcomeSummary(const ScheduleCheckOutcome& outcome);
bool isFailure(const ScheduleCheckOutcome& outcome);
// The error output of a failed check, when it printed any.
std::optional<QString> failureOutput(const ScheduleCheckOutcome& outcome);
// "Timed out", "Killed by a signal", "Exit code 2".
QString reportSummary(const ScheduleCheckReport& report);

// An hour and minute as the editor edits them. Reading takes the first two integers between the
// colons and never fails: what is missing reads as 0, and the text written is clamped to a day.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    static ClockTime read(const QString& text);
    // "HH:MM".
    QString text() const;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// "Off", "Next run tomorrow at 09:00", "Archived today at 10:12", "Ended by its run …".
QString nextRunText(const Schedule& schedule, const QDateTime& now, const QTimeZone& zone);
// The frequency text and the next-run text, joined by " · ".
QString timingText(const Schedule& schedule, const QDateTime& now, const QTimeZone& zone);
// "Last check today at 08:55: ran"; none without a check in the settings or a stored result.
std::optional<QString> lastCheckText(const Schedule& schedule, const QDateTime& now, const QTimeZone& zone);

} // namespace mgkit
