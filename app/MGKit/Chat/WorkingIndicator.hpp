#pragma once
// What the working indicator at the end of a running chat says: "Working…" alone, or the first
// three running activities with the time each has run, counted up once a second, and
// "and N more" for the rest.

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include "MGKit/Chat/ChatEntry.hpp"
#include "MGKit/Client/Clock.hpp"

namespace mgkit {

namespace WorkingIndicatorText {
inline const QString working = QStringLiteral("Working\u2026");
// "and 2 more" for the activities beyond the third; empty for three or fewer.
QString more(std::size_t activities);
// The elapsed time of an activity started at `startedAt` (ms since 1970), 0 s when in the future.
QString elapsed(std::int64_t startedAt, std::int64_t nowMs);
} // namespace WorkingIndicatorText

class WorkingIndicatorModel : public QObject {
    Q_OBJECT
    // As the transcript model gives them: maps of id, title and, when known, startedAt.
    Q_PROPERTY(QVariantList activities READ activities WRITE setActivities NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool hasActivities READ hasActivities NOTIFY changed)
    Q_PROPERTY(QVariantMap firstRow READ firstRow NOTIFY changed)
    Q_PROPERTY(QVariantList laterRows READ laterRows NOTIFY changed)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
    Q_PROPERTY(QString workingText READ workingText CONSTANT)
    Q_PROPERTY(bool isRunning READ isRunning WRITE setRunning NOTIFY changed)

public:
    // `now` gives the wall time in ms; the clock paces the one-second ticks.
    explicit WorkingIndicatorModel(QObject* parent = nullptr);
    WorkingIndicatorModel(Clock& clock, std::function<std::int64_t()> now, QObject* parent = nullptr);

    QVariantList activities() const { return activities_; }
    void setActivities(const QVariantList& list);
    // Each row: title, elapsed (empty without a start time); at most three.
    QVariantList rows() const;
    bool hasActivities() const { return !activities_.isEmpty(); }
    QVariantMap firstRow() const;
    QVariantList laterRows() const;
    QString moreText() const { return WorkingIndicatorText::more(std::size_t(activities_.size())); }
    QString workingText() const { return WorkingIndicatorText::working; }
    // Ticks only while shown.
    bool isRunning() const { return running_; }
    void setRunning(bool running);

signals:
    void changed();

private:
    void schedule();

    Clock& clock_;
    std::function<std::int64_t()> now_;
    QVariantList activities_;
    bool running_ = true;
    std::shared_ptr<void> tick_;
};

} // namespace mgkit
