/*
 * Builds the archived list's texts and its height from plain numbers, with the current time passed
 * in by the caller. Ages are cut down to whole units, not rounded.
 */
#include "MGKit/Workspace/ArchivedChats.hpp"

#include <algorithm>

namespace mgkit::archivedChats {

QString title(int count) { return QStringLiteral("Archived (%1)").arg(count); }

QString removeQuestion(const QString& chatTitle) { return QStringLiteral("Remove \u201c%1\u201d?").arg(chatTitle); }

namespace {

QString ago(std::int64_t n, const char* unit, const char* last) {
    if (n == 1) return QString::fromUtf8(last);
    return QStringLiteral("%1 %2s ago").arg(n).arg(QString::fromUtf8(unit));
}

} // namespace

QString lastActivity(std::int64_t atMs, std::int64_t nowMs) {
    // A time ahead of `nowMs` counts as 0 seconds and reads "just now".
    const std::int64_t seconds = std::max<std::int64_t>(0, (nowMs - atMs) / 1000);
    constexpr std::int64_t minute = 60, hour = 3600, day = 86400, week = 7 * day, month = 30 * day, year = 365 * day;
    if (seconds < minute) return QStringLiteral("just now");
    if (seconds < hour) return seconds / minute == 1 ? QStringLiteral("1 minute ago") : ago(seconds / minute, "minute", "");
    if (seconds < day) return seconds / hour == 1 ? QStringLiteral("1 hour ago") : ago(seconds / hour, "hour", "");
    if (seconds < week) return ago(seconds / day, "day", "yesterday");
    // 13 days divide to 1 and read "last week"; 14 days read "2 weeks ago".
    if (seconds < month) return ago(seconds / week, "week", "last week");
    if (seconds < year) return ago(seconds / month, "month", "last month");
    return ago(seconds / year, "year", "last year");
}

double listHeight(int count, double maxHeight) {
    // Three rows take 3 * 28 + 2 * 2 = 88. Zero is handled apart because the formula would give
    // -2.
    const double rows = count <= 0 ? 0 : count * 28.0 + (count - 1) * 2.0;
    // A `maxHeight` of 100 leaves those rows 28, and one below 72 gives 0, not a negative height.
    return std::max(0.0, std::min(rows, maxHeight - 72));
}

} // namespace mgkit::archivedChats
