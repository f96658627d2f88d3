/*
 * Formats usage and limit figures in the default locale and chooses the session window for the
 * badge. `percent` serves both the context text and the badge, so the two round alike;
 * `sessionLimit` fills its result by way of `percent`, `resetTime` and `warns`.
 */
#include "MGKit/Records/UsageText.hpp"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>

namespace mgkit {

// Rounds to the nearest whole percent, halves away from zero: 0.125 reads 13%. Values above 1 are
// not capped.
QString UsageText::percent(double fraction) {
    const QLocale locale;
    return locale.toString(static_cast<qlonglong>(std::llround(fraction * 100))) + locale.percent();
}

// Expects a date after `now`, as `sessionLimit` ensures; an earlier one would give negative
// minutes.
QString UsageText::resetTime(const QDateTime& date, const QDateTime& now) {
    const auto seconds = now.secsTo(date);
    if (seconds < 86400) {
        // Part minutes are dropped: 3,599 seconds read "in 59m", 3,600 "in 1h 0m", and 86,399 "in
        // 23h 59m".
        const auto minutes = seconds / 60;
        if (minutes > 59) return QStringLiteral("in %1h %2m").arg(minutes / 60).arg(minutes % 60);
        return QStringLiteral("in %1m").arg(minutes);
    }
    const QLocale locale;
    // The hour and minute only: some locales' short format carries the seconds too.
    auto time = locale.timeFormat(QLocale::ShortFormat);
    // Takes the separator out with the seconds, so "h:mm:ss AP" becomes "h:mm AP".
    time.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    // Weekday and time are read in the date's own time zone; nothing is converted here.
    return locale.toString(date, QStringLiteral("ddd ")) + locale.toString(date.time(), time);
}

QString UsageText::windowName(const std::string& kind) {
    static const std::pair<const char*, const char*> names[] = {
        {"five_hour", "Session (5 hours)"},
        {"seven_day", "Weekly"},
        {"seven_day_opus", "Weekly \u00B7 Opus"},
        {"seven_day_sonnet", "Weekly \u00B7 Sonnet"},
        {"seven_day_overage_included", "Weekly \u00B7 extra usage"},
        {"overage", "Extra usage"},
    };
    for (const auto& [k, name] : names)
        if (kind == k) return QString::fromUtf8(name);
    return QString::fromStdString(kind);
}

QString UsageText::context(const mg_proto::domain::SessionUsage& usage) {
    const QLocale locale;
    return locale.toString(qulonglong(usage.used)) + QStringLiteral(" / ") + locale.toString(qulonglong(usage.size)) +
           QStringLiteral(" tokens (") + percent(usageFraction(usage)) + QStringLiteral(")");
}

QString UsageText::cost(double usd) {
    const QLocale locale;
    // Only the symbol depends on the locale's currency, never the amount. Elsewhere than in a US
    // dollar locale "US$" is spelled out, as a bare "$" could mean another dollar.
    const bool dollars = locale.currencySymbol(QLocale::CurrencyIsoCode) == QLatin1String("USD");
    return locale.toCurrencyString(usd, dollars ? locale.currencySymbol() : QStringLiteral("US$"), 2);
}

// Both sides are made double before dividing, since whole-number division would give 0 for any use
// below the size.
double usageFraction(const mg_proto::domain::SessionUsage& usage) {
    return usage.size == 0 ? 0.0 : double(usage.used) / double(usage.size);
}

std::optional<SessionLimit> sessionLimit(const std::vector<RateLimitSource>& sources, const QDateTime& now, bool showsResetTime) {
    for (const auto& s : sources) {
        if (!s.isCurrent) continue;
        // The first current login decides, with its session window or none.
        auto found = session(s.limits);
        if (!found) return std::nullopt;
        SessionLimit out{*found, utilization(*found, now), false, {}, {}};
        // Judged on the exact fraction, not the rounded text: 0.804 reads 80% and warns, while 0.8
        // reads the same and does not.
        out.warns = warns(out.fraction);
        out.percent = UsageText::percent(out.fraction);
        if (showsResetTime && now < resetDate(*found)) out.resetText = UsageText::resetTime(resetDate(*found), now);
        return out;
    }
    return std::nullopt;
}

} // namespace mgkit
