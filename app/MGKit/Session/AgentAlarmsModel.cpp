/*
 * Turns the alarms of the bound chat record into rows and keeps their wording current. The base
 * calls refresh() when the record changes, and refresh() arms a timer that calls it again.
 * cancel() only sends a request; the row changes when a new record arrives.
 */
#include "MGKit/Session/AgentAlarmsModel.hpp"

#include <QDateTime>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {

AgentAlarmsModel::AgentAlarmsModel(QObject* parent)
    : SessionBoundModel(parent),
      rows_(new ViewRows({QStringLiteral("alarmId"), QStringLiteral("symbol"), QStringLiteral("title"), QStringLiteral("prompt"),
                          QStringLiteral("cancelling")},
                         this)) {}

void AgentAlarmsModel::refresh() {
    std::vector<ViewRows::Item> items;
    const auto ms = nowMs();
    const auto now = QDateTime::fromMSecsSinceEpoch(ms, zone);
    if (visible()) {
        for (const auto& a : session()->alarms)
            items.push_back({qs(a.id),
                             {qs(a.id), a.recurring ? QStringLiteral("repeat") : QStringLiteral("alarm"), title(a, now, zone),
                              qs(a.prompt), a.cancelling}});
    }
    rows_->sync(std::move(items));
    emit changed();
    // Again at the start of the next minute.
    const auto untilMinute = std::chrono::milliseconds(60000 - ((ms % 60000) + 60000) % 60000);
    // The wait runs from 1 to 60000 ms: 45000 ms into a minute it is 15000, and exactly on the
    // minute a full 60000, never 0. Without alarms no timer is kept.
    timer_ = visible() ? clock().after(untilMinute, [this] { refresh(); }) : nullptr;
}

void AgentAlarmsModel::cancel(const QString& alarmId) {
    perform([id = alarmId.toStdString()](HostModel& h, std::string s) { return h.cancelAlarm(std::move(s), id); }, false);
}

} // namespace mgkit
