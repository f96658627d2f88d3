/*
 * Turns the list of running activities into display rows and repeats `changed` every second while
 * running, so that elapsed times read again move on. Nothing is cached: each read of the rows
 * measures against the wall time from `now_`, while `clock_` only paces the ticks.
 */
#include "MGKit/Chat/WorkingIndicator.hpp"

#include <QDateTime>

#include "MGKit/Transcript/DurationText.hpp"

namespace mgkit {

QString WorkingIndicatorText::more(std::size_t activities) {
    // The early return also keeps the unsigned subtraction below from wrapping for counts under
    // three.
    if (activities < 4) return {};
    return QStringLiteral("and %1 more").arg(activities - 3);
}

QString WorkingIndicatorText::elapsed(std::int64_t startedAt, std::int64_t nowMs) {
    const double seconds = double(nowMs) / 1000.0 - double(startedAt) / 1000.0;
    // A start of 5000 ms read at 3000 ms gives -2 s, shown as 0.
    return DurationText::format(seconds < 0 ? 0.0 : seconds);
}

WorkingIndicatorModel::WorkingIndicatorModel(QObject* parent)
    : WorkingIndicatorModel(Clock::system(), [] { return QDateTime::currentMSecsSinceEpoch(); }, parent) {}

WorkingIndicatorModel::WorkingIndicatorModel(Clock& clock, std::function<std::int64_t()> now, QObject* parent)
    : QObject(parent), clock_(clock), now_(std::move(now)) {
    // `running_` starts out true, so `setRunning(true)` would return early and never start the
    // ticks.
    schedule();
}

void WorkingIndicatorModel::setActivities(const QVariantList& list) {
    if (activities_ == list) return;
    activities_ = list;
    emit changed();
}

void WorkingIndicatorModel::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    schedule();
    emit changed();
}

void WorkingIndicatorModel::schedule() {
    tick_.reset();
    if (!running_) return;
    tick_ = clock_.after(std::chrono::seconds(1), [this] {
        emit changed();
        // Arms the next tick after the signal and checks `running_` again, so a listener that
        // stops the indicator during `changed` ends the chain.
        schedule();
    });
}

QVariantList WorkingIndicatorModel::rows() const {
    QVariantList out;
    // Read once, so that all rows are measured at the same instant.
    const auto now = now_();
    for (int i = 0; i < activities_.size() && i < 3; ++i) {
        const auto a = activities_[i].toMap();
        const auto started = a.value(QStringLiteral("startedAt"));
        out << QVariantMap{{QStringLiteral("id"), a.value(QStringLiteral("id"))},
                           {QStringLiteral("title"), a.value(QStringLiteral("title"))},
                           {QStringLiteral("elapsed"),
                            started.isValid() ? WorkingIndicatorText::elapsed(started.toLongLong(), now) : QString()}};
    }
    return out;
}

} // namespace mgkit

namespace mgkit {

QVariantMap WorkingIndicatorModel::firstRow() const {
    const auto all = rows();
    return all.isEmpty() ? QVariantMap() : all.front().toMap();
}

QVariantList WorkingIndicatorModel::laterRows() const {
    auto all = rows();
    if (!all.isEmpty()) all.removeFirst();
    return all;
}

} // namespace mgkit
