/*
 * Turns schedule records into short English phrases, built up from small pieces: weekday names and
 * durations go into the frequency and window texts, and those join the next-run text in the timing
 * line. Day and clock wording is left to ScheduleTimeText, which gets the caller's now and zone,
 * so the system clock is not read here. ClockTime also works the other way, reading an edited time
 * and writing it back in fixed form.
 */
#include "MGKit/Schedules/ScheduleTexts.hpp"

#include <algorithm>
#include <array>
#include <set>

#include <QStringList>

#include "MGKit/Schedules/ScheduleTimeText.hpp"

namespace mgkit {

namespace sch = mg_proto::schedule;

const std::vector<Weekday>& allWeekdays() {
    static const std::vector<Weekday> days{Weekday::Monday, Weekday::Tuesday,  Weekday::Wednesday, Weekday::Thursday,
                                           Weekday::Friday, Weekday::Saturday, Weekday::Sunday};
    return days;
}

const std::vector<Weekday>& workdays() {
    static const std::vector<Weekday> days{Weekday::Monday, Weekday::Tuesday, Weekday::Wednesday, Weekday::Thursday,
                                           Weekday::Friday};
    return days;
}

QString shortName(Weekday day) {
    static const std::array<QString, 7> names{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                              QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                              QStringLiteral("Sun")};
    // The table must follow the order weekday_index counts in; at() throws std::out_of_range for
    // an index past 6.
    return names.at(sch::weekday_index(day));
}

QString initial(Weekday day) { return shortName(day).left(1); }

QString title(ScheduleNewRuns newRuns) {
    return newRuns == ScheduleNewRuns::Read ? QStringLiteral("Read") : QStringLiteral("Unread");
}

QString durationText(std::uint32_t minutes) {
    QStringList parts;
    if (minutes >= 60) parts << QString::number(minutes / 60) + QStringLiteral(" h");
    // 120 leaves a remainder of 0, so the minutes are dropped and the text is "2 h". The minutes <
    // 60 test keeps them when there is no hour part, so 0 reads "0 min" and not an empty text.
    if (minutes % 60 != 0 || minutes < 60) parts << QString::number(minutes % 60) + QStringLiteral(" min");
    return parts.join(QLatin1Char(' '));
}

namespace {

// A set sorts the days and drops repeats, so the size and equality tests below ignore how the list
// was written: Fri, Mon, Mon counts as two days, Monday first.
std::set<Weekday> distinct(const std::vector<Weekday>& days) { return {days.begin(), days.end()}; }

} // namespace

QString daysText(const std::vector<Weekday>& days) {
    const auto set = distinct(days);
    if (set.empty() || set.size() == 7) return QStringLiteral("Daily");
    QStringList names;
    for (auto d : set) names << shortName(d); // the enum runs Monday to Sunday
    return names.join(QStringLiteral(", "));
}

QString windowSummary(const ScheduleWindow& window) {
    QString text = QString::fromStdString(window.from) + QChar(0x2013) + QString::fromStdString(window.to);
    const auto set = distinct(window.weekdays);
    // No weekdays and all seven both mean a window without a day limit, so the hours stand alone;
    // daysText would add "Daily".
    if (set.empty() || set.size() == 7) return text;
    if (set == distinct(workdays())) return text + QStringLiteral(" weekdays");
    return text + QLatin1Char(' ') + daysText(window.weekdays);
}

QString frequencySummary(const ScheduleFrequency& frequency) {
    if (const auto* daily = std::get_if<sch::DailyFrequency>(&frequency))
        return daysText(daily->weekdays) + QStringLiteral(" at ") + QString::fromStdString(daily->at);
    const auto& every = std::get<sch::EveryFrequency>(frequency);
    QString text = QStringLiteral("Every ") + durationText(every.minutes);
    if (every.window) text += QStringLiteral(", ") + windowSummary(*every.window);
    return text;
}

QString outcomeSummary(const ScheduleCheckOutcome& outcome) {
    if (std::holds_alternative<sch::CheckSkipped>(outcome)) return QStringLiteral("skipped");
    if (std::holds_alternative<sch::CheckRan>(outcome)) return QStringLiteral("ran");
    const auto& failed = std::get<sch::CheckFailed>(outcome);
    // The timeout is tested before the exit code, so a timed-out check reads "timed out" even if a
    // code is present.
    if (failed.timedOut) return QStringLiteral("timed out");
    if (!failed.exitCode) return QStringLiteral("failed");
    return QStringLiteral("failed (exit %1)").arg(*failed.exitCode);
}

bool isFailure(const ScheduleCheckOutcome& outcome) { return std::holds_alternative<sch::CheckFailed>(outcome); }

std::optional<QString> failureOutput(const ScheduleCheckOutcome& outcome) {
    const auto* failed = std::get_if<sch::CheckFailed>(&outcome);
    // A check that did not fail and a failure with empty error output both give nullopt; isFailure
    // tells them apart.
    if (!failed || failed->stderr_.empty()) return std::nullopt;
    return QString::fromStdString(failed->stderr_);
}

QString reportSummary(const ScheduleCheckReport& report) {
    if (report.timedOut) return QStringLiteral("Timed out");
    if (!report.exitCode) return QStringLiteral("Killed by a signal");
    return QStringLiteral("Exit code %1").arg(*report.exitCode);
}

ClockTime ClockTime::read(const QString& text) {
    std::vector<int> numbers;
    // Pieces that are not integers are passed over, and the loop stops at two numbers: "9:05:30"
    // gives 9 and 5. Nothing is range-checked here, so 25 stays 25 until text() clamps it.
    for (const auto& piece : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (ok) numbers.push_back(n);
        if (numbers.size() == 2) break;
    }
    ClockTime t;
    if (!numbers.empty()) t.hour = numbers[0];
    if (numbers.size() > 1) t.minute = numbers[1];
    return t;
}

QString ClockTime::text() const {
    // Out-of-day values never come from a host; clamping keeps a written time one the host accepts.
    const int h = std::clamp(hour, 0, 23), m = std::clamp(minute, 0, 59);
    // Width 2 with a zero fill pads each number: 7 and 5 give "07:05", while 25 and 70, clamped
    // first, give "23:59".
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

QString nextRunText(const Schedule& schedule, const QDateTime& now, const QTimeZone& zone) {
    // archivedAt is tested first, so an archived schedule shows when it ended even if nextRunAt
    // still holds a value.
    if (!schedule.archivedAt) {
        if (!schedule.nextRunAt) return QStringLiteral("Off");
        return QStringLiteral("Next run ") + ScheduleTimeText::dayAndTime(*schedule.nextRunAt, now, zone);
    }
    const QString state = schedule.archivedByRun ? QStringLiteral("Ended by its run") : QStringLiteral("Archived");
    return state + QLatin1Char(' ') + ScheduleTimeText::dayAndTime(*schedule.archivedAt, now, zone);
}

QString timingText(const Schedule& schedule, const QDateTime& now, const QTimeZone& zone) {
    return frequencySummary(schedule.settings.frequency) + QStringLiteral(" \u00B7 ") + nextRunText(schedule, now, zone);
}

std::optional<QString> lastCheckText(const Schedule& schedule, const QDateTime& now, const QTimeZone& zone) {
    // A stored result is not enough: without a check in the settings the line goes away, although
    // lastCheck may remain.
    if (!schedule.settings.check || !schedule.lastCheck) return std::nullopt;
    return QStringLiteral("Last check ") + ScheduleTimeText::dayAndTime(schedule.lastCheck->at, now, zone) +
           QStringLiteral(": ") + outcomeSummary(schedule.lastCheck->outcome);
}

} // namespace mgkit
