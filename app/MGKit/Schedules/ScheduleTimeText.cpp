/*
 * Words a moment relative to now, with both first moved into the same time zone. dayOf compares
 * the calendar dates there, and the public functions put the clock time beside its answer. Names
 * and digits come from the C locale, so the texts do not change with the user's language settings.
 */
#include "MGKit/Schedules/ScheduleTimeText.hpp"

#include <QLocale>

namespace mgkit::ScheduleTimeText {

QString format(const QString& pattern, const QDateTime& date, const QTimeZone& zone) {
    return QLocale::c().toString(date.toTimeZone(zone), pattern);
}

namespace {

// Each day, each time, read in the zone once: the Chats section words thousands of them at a time.
QString dayOf(QDate day, QDate today) {
    // Calendar days count, not hours: 00:10 seen from 23:30 the evening before is 1 day on, so
    // "tomorrow".
    const auto days = today.daysTo(day);
    if (days == 0) return QStringLiteral("today");
    if (days == 1) return QStringLiteral("tomorrow");
    if (days == -1) return QStringLiteral("yesterday");
    return QLocale::c().toString(day, QStringLiteral("ddd d MMM"));
}

} // namespace

QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone) {
    return dayOf(date.toTimeZone(zone).date(), now.toTimeZone(zone).date());
}

QString dayAndTime(std::int64_t ms, const QDateTime& now, const QTimeZone& zone) {
    const auto local = dateOf(ms).toTimeZone(zone);
    return dayOf(local.date(), now.toTimeZone(zone).date()) + QStringLiteral(" at ") +
           QLocale::c().toString(local.time(), QStringLiteral("HH:mm"));
}

QString timeOrDayAndTime(std::int64_t ms, const QDateTime& now, const QTimeZone& zone) {
    const auto date = dateOf(ms);
    const auto time = format(QStringLiteral("HH:mm"), date, zone);
    if (now.toTimeZone(zone).date() == date.toTimeZone(zone).date()) return QStringLiteral("at ") + time;
    return dayAndTime(ms, now, zone);
}

} // namespace mgkit::ScheduleTimeText
