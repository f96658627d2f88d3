#include "MGKit/Schedules/ScheduleTimeText.hpp"

#include <QLocale>

namespace mgkit::ScheduleTimeText {

QString format(const QString& pattern, const QDateTime& date, const QTimeZone& zone) {
    return QLocale::c().toString(date.toTimeZone(zone), pattern);
}

QString day(const QDateTime& date, const QDateTime& now, const QTimeZone& zone) {
    const auto days = now.toTimeZone(zone).date().daysTo(date.toTimeZone(zone).date());
    if (days == 0) return QStringLiteral("today");
    if (days == 1) return QStringLiteral("tomorrow");
    if (days == -1) return QStringLiteral("yesterday");
    return format(QStringLiteral("ddd d MMM"), date, zone);
}

QString dayAndTime(std::int64_t ms, const QDateTime& now, const QTimeZone& zone) {
    const auto date = dateOf(ms);
    return day(date, now, zone) + QStringLiteral(" at ") + format(QStringLiteral("HH:mm"), date, zone);
}

QString timeOrDayAndTime(std::int64_t ms, const QDateTime& now, const QTimeZone& zone) {
    const auto date = dateOf(ms);
    const auto time = format(QStringLiteral("HH:mm"), date, zone);
    if (now.toTimeZone(zone).date() == date.toTimeZone(zone).date()) return QStringLiteral("at ") + time;
    return dayAndTime(ms, now, zone);
}

} // namespace mgkit::ScheduleTimeText
