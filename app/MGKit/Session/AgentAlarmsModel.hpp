#pragma once
// The block at the end of a chat's transcript that lists the alarms its agent set: when each
// fires and what it will say, refreshed at the start of every minute so that day words stay
// right, with a cancel button (or "Cancelling…" while the host cancels it).

#include <memory>

#include <QTimeZone>

#include "MGKit/Client/Clock.hpp"
#include "MGKit/Records/ChatParts.hpp"
#include "MGKit/Records/ViewRows.hpp"
#include "MGKit/Session/SessionBoundModel.hpp"

namespace mgkit {

class AgentAlarmsModel : public mgkit::SessionBoundModel {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(mgkit::RecordListModel* alarms READ alarmRows CONSTANT)
    Q_PROPERTY(QString cancelTitle READ cancelTitle CONSTANT)
    Q_PROPERTY(QString cancelHelp READ cancelHelp CONSTANT)
    Q_PROPERTY(QString cancellingText READ cancellingText CONSTANT)

public:
    explicit AgentAlarmsModel(QObject* parent = nullptr);

    bool visible() const { return session() && !session()->alarms.empty(); }
    RecordListModel* alarmRows() const { return rows_; }
    QString cancelTitle() const { return QStringLiteral("Cancel"); }
    QString cancelHelp() const { return QStringLiteral("Cancel this alarm"); }
    QString cancellingText() const { return QStringLiteral("Cancelling\u2026"); }

    // Failures are dropped; the row keeps its button.
    Q_INVOKABLE void cancel(const QString& alarmId);

    QTimeZone zone = QTimeZone::systemTimeZone();

signals:
    void changed();

protected:
    void refresh() override;

private:

    ViewRows* rows_;
    std::shared_ptr<void> timer_;
};

} // namespace mgkit
