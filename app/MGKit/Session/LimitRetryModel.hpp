#pragma once
// The bar over a chat's composer after its agent hit a usage limit: when the limit resets, and
// whether the host resends the chat then, with the switch. The host waits and resends; the bar
// only shows the record and asks for the change.

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "MGKit/Session/SessionBoundModel.hpp"

namespace mgkit {

// "14:05" on the day of `now`, else "Mar 5 2:05 PM" (month, day and time in the locale's forms).
QString limitResetTime(const QDateTime& resetsAt, const QDateTime& now, const QLocale& locale, const QTimeZone& zone);

class LimitRetryModel : public mgkit::SessionBoundModel {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString cancelTitle READ cancelTitle CONSTANT)

public:
    explicit LimitRetryModel(QObject* parent = nullptr);

    bool visible() const { return session() && session()->limitRetry.has_value(); }
    bool isEnabled() const { return visible() && session()->limitRetry->enabled; }
    // "Resends when the limit resets (…)" while on, "Resend when the limit resets (…)" while off.
    QString text() const;
    QString symbol() const { return QStringLiteral("clock.arrow.circlepath"); }
    QString cancelTitle() const { return QStringLiteral("Cancel"); }

    // Failures show in `error`.
    Q_INVOKABLE void setRetry(bool enabled);

    // For tests: the moment, locale and zone the reset time is worked out against.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QLocale locale;
    QTimeZone zone = QTimeZone::systemTimeZone();

signals:
    void changed();

protected:
    void refresh() override { emit changed(); }
};

} // namespace mgkit
