#pragma once
// The block at the end of a chat's transcript that lists the work its agent left running
// (background commands and monitors): a heading that counts them and one row per task with its
// title, what it does, how long it has run and may still run, refreshed every second while
// shown, and a stop button.

#include <memory>

#include "MGKit/Client/Clock.hpp"
#include "MGKit/Records/ChatParts.hpp"
#include "MGKit/Records/ViewRows.hpp"
#include "MGKit/Session/SessionBoundModel.hpp"

namespace mgkit {

// "1 background task running", "Monitoring 3 background tasks".
QString backgroundTasksHeading(std::size_t count, bool isMonitoring);
// "5.3s", "2m 05s · 1m 05s left"; negative spans count as 0.
QString backgroundTaskTiming(const AgentBackgroundTask& task, std::int64_t nowMs);

class BackgroundTasksModel : public mgkit::SessionBoundModel {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(mgkit::RecordListModel* tasks READ taskRows CONSTANT)
    Q_PROPERTY(QString stopTitle READ stopTitle CONSTANT)
    Q_PROPERTY(QString stopHelp READ stopHelp CONSTANT)

public:
    explicit BackgroundTasksModel(QObject* parent = nullptr);

    bool visible() const { return session() && !session()->backgroundTasks.empty(); }
    QString heading() const;
    RecordListModel* taskRows() const { return rows_; }
    QString stopTitle() const { return QStringLiteral("Stop"); }
    QString stopHelp() const { return QStringLiteral("Stop this background task"); }

    // Failures are dropped; the task stays listed until the host removes it.
    Q_INVOKABLE void stop(const QString& taskId);


signals:
    void changed();

protected:
    void refresh() override;

private:
    void tick();

    ViewRows* rows_;
    std::shared_ptr<void> timer_;
};

} // namespace mgkit
