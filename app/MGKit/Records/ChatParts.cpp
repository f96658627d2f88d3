/*
 * Turns chat records into what the app shows or compares: option names and choices, context share,
 * task, fork and alarm titles, and drafts without their author. The option functions share one
 * lookup of the current value, which tells them whether the host still offers it. Apart from the
 * author id, which is made once and kept, results depend only on the arguments.
 */
#include "MGKit/Records/ChatParts.hpp"

#include <algorithm>

#include <QUuid>

#include "MGKit/Records/Coding.hpp"
#include "MGKit/Schedules/ScheduleTimeText.hpp"

namespace mgkit {

namespace {
// The pointer leads into the option's own list, so it holds only while that list lives unchanged;
// null means the current value is not offered.
const ConfigOptionValue* current(const ConfigOption& option) {
    auto it = std::find_if(option.options.begin(), option.options.end(),
                           [&](const auto& v) { return v.value == option.currentValue; });
    return it == option.options.end() ? nullptr : &*it;
}
} // namespace

QString currentName(const ConfigOption& option) {
    const auto* c = current(option);
    return qs(c ? c->name : option.currentValue);
}

std::vector<ConfigOptionValue> choices(const ConfigOption& option) {
    if (current(option)) return option.options;
    // The added entry uses the raw value as its name too. With current "x" and offered "a" and
    // "b", the result is x, a, b.
    std::vector<ConfigOptionValue> out{ConfigOptionValue{option.currentValue, option.currentValue, std::nullopt}};
    out.insert(out.end(), option.options.begin(), option.options.end());
    return out;
}

double fraction(const SessionUsage& usage) {
    if (usage.size == 0) return 0;
    // Converting before the division keeps the fraction: 50 of 200 gives 0.25, where integer
    // division would give 0.
    return static_cast<double>(usage.used) / static_cast<double>(usage.size);
}

bool isMonitor(const AgentBackgroundTask& task) { return task.taskType == monitorType; }

QString title(const AgentBackgroundTask& task) {
    return isMonitor(task) ? QStringLiteral("Monitor: ") + qs(task.name) : qs(task.name);
}

QString summary(const ForkContext& fork) {
    const auto n = fork.messages.size();
    return QStringLiteral("Forked from ") + qs(fork.sourceTitle) + qs(labelSeparator) + QString::number(n) +
           (n == 1 ? QStringLiteral(" message") : QStringLiteral(" messages"));
}

const std::string& localAuthor() {
    // A function-local static is initialised once, on the first call, even when threads race for
    // it.
    static const std::string author = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    return author;
}

ChatDraft message(const ChatDraft& draft) {
    auto out = draft;
    // With the author blanked, two drafts that differ only in who wrote them compare equal.
    out.author.clear();
    return out;
}

QString title(const AgentAlarm& alarm, const QDateTime& now, const QTimeZone& zone) {
    if (alarm.recurring) {
        // The host records a cron expression on every cron alarm; a bare word keeps a row readable.
        const QString what = alarm.schedule ? qs(*alarm.schedule) : alarm.cron ? qs(*alarm.cron) : QStringLiteral("Recurring");
        return what + qs(labelSeparator) + QStringLiteral("cron");
    }
    return QStringLiteral("Wakes ") + ScheduleTimeText::timeOrDayAndTime(alarm.nextFireAt, now, zone);
}

QDateTime resetDate(const LimitRetry& retry) { return ScheduleTimeText::dateOf(retry.resetsAt); }

} // namespace mgkit
