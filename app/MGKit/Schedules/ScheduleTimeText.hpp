#pragma once
// Day and time words of schedules and alarms, in a given time zone (the calendar's).

#include <cstdint>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace mgkit::ScheduleTimeText {

// `pattern` in Qt's date-format letters, with the locale-neutral month and day names.
QString format(const QString& pattern, const QDateTime& date, const QTimeZone& zone);

// "today", "tomorrow", "yesterday", else the date as "Wed 3 Jan".
QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone);

// "today at 09:05", "tomorrow at 07:30", "Wed 3 Jan at 09:05".
QString dayAndTime(std::int64_t ms, const QDateTime& now, const QTimeZone& zone);

// "at 09:05" on the day of now, else "tomorrow at 09:05", "Wed 3 Jan at 09:05".
QString timeOrDayAndTime(std::int64_t ms, const QDateTime& now, const QTimeZone& zone);

// A date from milliseconds since the Unix epoch.
inline QDateTime dateOf(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()); }

} // namespace mgkit::ScheduleTimeText
