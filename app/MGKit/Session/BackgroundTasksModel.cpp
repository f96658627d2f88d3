/*
 * Builds the heading and rows for the tasks in the bound chat record. A changed record and a
 * one-second timer both lead to refresh(), which hands over the full set of rows and arms the next
 * tick. stop() only sends a request to the host.
 */
#include "MGKit/Session/BackgroundTasksModel.hpp"

#include <algorithm>

#include <QDateTime>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Transcript/DurationText.hpp"

namespace mgkit {

QString backgroundTasksHeading(std::size_t count, bool isMonitoring) {
    const QString noun = count == 1 ? QStringLiteral("background task") : QStringLiteral("background tasks");
    const QString n = QString::number(count);
    if (isMonitoring) return QStringLiteral("Monitoring ") + n + QLatin1Char(' ') + noun;
    return n + QLatin1Char(' ') + noun + QStringLiteral(" running");
}

// Times come in milliseconds and are turned into seconds before formatting. A task started at
// 10000, expiring at 200000 and read at 135000 has run 125 s and has 65 s left. A start after
// nowMs or an expiry before it clamps to 0, and without an expiry the second part is left out.
QString backgroundTaskTiming(const AgentBackgroundTask& task, std::int64_t nowMs) {
    const double now = double(nowMs) / 1000.0;
    const double elapsed = std::max(0.0, now - double(task.startedAt) / 1000.0);
    QString out = DurationText::format(elapsed);
    if (task.expiresAt) {
        const double left = std::max(0.0, double(*task.expiresAt) / 1000.0 - now);
        out += QStringLiteral(" \u00b7 ") + DurationText::format(left) + QStringLiteral(" left");
    }
    return out;
}

BackgroundTasksModel::BackgroundTasksModel(QObject* parent)
    : SessionBoundModel(parent),
      rows_(new ViewRows({QStringLiteral("taskId"), QStringLiteral("title"), QStringLiteral("detail"), QStringLiteral("symbol"),
                          QStringLiteral("identifier"), QStringLiteral("timing")},
                         this)) {}

QString BackgroundTasksModel::heading() const {
    if (!visible()) return {};
    return backgroundTasksHeading(session()->backgroundTasks.size(), session()->activity == AgentActivity::Monitoring);
}

void BackgroundTasksModel::refresh() {
    std::vector<ViewRows::Item> items;
    // Read once, so that all rows are timed against the same moment.
    const auto now = nowMs();
    if (visible()) {
        for (const auto& t : session()->backgroundTasks) {
            const bool monitor = isMonitor(t);
            // A description equal to the task's name leaves the detail empty instead of repeating
            // the name.
            items.push_back({qs(t.id),
                             {qs(t.id), title(t), t.description != t.name ? qs(t.description) : QString(),
                              monitor ? QStringLiteral("eye") : QStringLiteral("terminal"),
                              monitor ? QStringLiteral("background-task-monitor") : QStringLiteral("background-task"),
                              backgroundTaskTiming(t, now)}});
        }
    }
    rows_->sync(std::move(items));
    emit changed();
    // The times move on every second while the block is shown.
    timer_ = visible() ? clock().after(std::chrono::seconds(1), [this] { tick(); }) : nullptr;
}

// Each refresh() arms the next tick, so the chain ends by itself once the record has no tasks or
// there is no record.
void BackgroundTasksModel::tick() { refresh(); }

void BackgroundTasksModel::stop(const QString& taskId) {
    perform([id = taskId.toStdString()](HostModel& h, std::string s) { return h.stopBackgroundTask(std::move(s), id); }, false);
}

} // namespace mgkit
