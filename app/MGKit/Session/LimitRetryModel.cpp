/*
 * Words the line about a usage limit from the bound record and sends the switch's change to the
 * host. text() works the reset time out anew at each call from now, locale and zone.
 */
#include "MGKit/Session/LimitRetryModel.hpp"

#include <QRegularExpression>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/ChatParts.hpp"

namespace mgkit {

QString limitResetTime(const QDateTime& resetsAt, const QDateTime& now, const QLocale& locale, const QTimeZone& zone) {
    const auto at = resetsAt.toTimeZone(zone);
    // The locale's short time, without seconds where its short form still has them.
    auto format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the separator out together with the seconds: "h:mm:ss AP" becomes "h:mm AP", and
    // "HH.mm.ss" becomes "HH.mm".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    const auto time = locale.toString(at.time(), format);
    // Both moments are put in `zone` before their days are compared: a reset at 23:30 UTC, in a
    // zone two hours ahead, falls on the next day at 01:30.
    if (at.date() == now.toTimeZone(zone).date()) return time;
    return locale.toString(at.date(), QStringLiteral("MMM d")) + QLatin1Char(' ') + time;
}

LimitRetryModel::LimitRetryModel(QObject* parent) : SessionBoundModel(parent) {}

QString LimitRetryModel::text() const {
    if (!visible()) return {};
    const auto& retry = *session()->limitRetry;
    const auto reset = QStringLiteral("when the limit resets (") + limitResetTime(resetDate(retry), now(), locale, zone) +
                       QLatin1Char(')');
    return (retry.enabled ? QStringLiteral("Resends ") : QStringLiteral("Resend ")) + reset;
}

void LimitRetryModel::setRetry(bool enabled) {
    perform([enabled](HostModel& h, std::string s) { return h.setLimitRetry(std::move(s), enabled); }, true);
}

} // namespace mgkit
