/*
 * Hands the shared usage texts and the warning rule to QML, converting QML's numbers and strings
 * to the library's types on the way. It keeps no state, so a call's result depends on its
 * arguments alone.
 */
#pragma once
// The usage gauge's and the limit badge's texts for QML: percentages, token counts, the cost,
// window names and reset times, and when a ring warns. One instance for the engine.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Records/UsageText.hpp"

namespace mgui {

class UsageTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString gaugeHelp READ gaugeHelp CONSTANT)
    Q_PROPERTY(QString badgeHelp READ badgeHelp CONSTANT)
    Q_PROPERTY(QString costNote READ costNote CONSTANT)
    Q_PROPERTY(QString limitReached READ limitReached CONSTANT)

public:
    using QObject::QObject;
    QString gaugeHelp() const { return mgkit::UsageText::gaugeHelp; }
    QString badgeHelp() const { return mgkit::UsageText::badgeHelp; }
    QString costNote() const { return mgkit::UsageText::costNote; }
    QString limitReached() const { return mgkit::UsageText::limitReached; }

    // QML numbers arrive as doubles and are cut to whole counts, 1500.7 to 1500. They must not be
    // negative, as the cast to unsigned is undefined then. The two optional fields stay unset.
    Q_INVOKABLE double fraction(double used, double size) const {
        return mgkit::usageFraction({static_cast<std::uint64_t>(used), static_cast<std::uint64_t>(size), std::nullopt, std::nullopt});
    }
    Q_INVOKABLE QString percent(double fraction) const { return mgkit::UsageText::percent(fraction); }
    Q_INVOKABLE bool warns(double fraction) const { return mgkit::warns(fraction); }
    Q_INVOKABLE QString context(double used, double size) const {
        return mgkit::UsageText::context({static_cast<std::uint64_t>(used), static_cast<std::uint64_t>(size), std::nullopt, std::nullopt});
    }
    Q_INVOKABLE QString cost(double usd) const { return mgkit::UsageText::cost(usd); }
    Q_INVOKABLE QString windowName(const QString& kind) const { return mgkit::UsageText::windowName(kind.toStdString()); }
    // Both times are milliseconds since the epoch, as JavaScript dates give them. The caller
    // passes the present time, so a binding can refresh the text by changing `nowMs`.
    Q_INVOKABLE QString resetTime(double resetsAtMs, double nowMs) const {
        return mgkit::UsageText::resetTime(QDateTime::fromMSecsSinceEpoch(qint64(resetsAtMs)), QDateTime::fromMSecsSinceEpoch(qint64(nowMs)));
    }
};

} // namespace mgui
