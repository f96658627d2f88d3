#pragma once
// The texts of a chat's context usage and of the Claude logins' limit windows: percentages in the
// user's locale, token counts, the cost in US dollars, the names of the windows and when they
// reset; and which session window the toolbar's badge shows.

#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>

#include "MGKit/Records/RateLimitSources.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "mg_proto/domain/usage.hpp"

namespace mgkit {

namespace UsageText {
// 0.42 reads "42%", 1.2 "120%", with no fraction digits.
QString percent(double fraction);
// "in 59m", "in 1h 0m" within a day; later, the weekday and time ("Tue 3:45 PM").
QString resetTime(const QDateTime& date, const QDateTime& now);
// "Session (5 hours)", "Weekly · Opus", …; an unknown kind as it stands.
QString windowName(const std::string& kind);
// "12,345 / 200,000 tokens (6%)".
QString context(const mg_proto::domain::SessionUsage& usage);
// Always US dollars, in the locale's way of writing money.
QString cost(double usd);
inline const QString costNote = QStringLiteral(
    "Claude Code's estimate from token counts at API list prices; subscriptions are not billed per token.");
inline const QString gaugeHelp = QStringLiteral("Context used by this chat");
inline const QString badgeHelp = QStringLiteral("Claude session limit");
inline const QString limitReached = QStringLiteral("Limit reached");
} // namespace UsageText

// Used over the size; 0 for a size of 0; above 1 when over it.
double usageFraction(const mg_proto::domain::SessionUsage& usage);
// A ring or bar past 0.8 warns.
inline bool warns(double fraction) { return fraction > 0.8; }

// The session window of the first current login; none draws no badge.
struct SessionLimit {
    RateLimitWindow window;
    double fraction = 0;
    bool warns = false;
    QString percent;
    QString resetText; // empty once the reset has come, or when the badge shows no reset time
};
std::optional<SessionLimit> sessionLimit(const std::vector<RateLimitSource>& sources, const QDateTime& now, bool showsResetTime);

} // namespace mgkit
