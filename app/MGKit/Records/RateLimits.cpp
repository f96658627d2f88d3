/*
 * Reads rate-limit windows for display and words the rollover settings.
 */
#include "MGKit/Records/RateLimits.hpp"

#include <algorithm>

#include "MGKit/Schedules/ScheduleTimeText.hpp"

namespace mgkit {

QDateTime resetDate(const RateLimitWindow& window) { return ScheduleTimeText::dateOf(window.resetsAt); }

double utilization(const RateLimitWindow& window, const QDateTime& at) {
    // resetsAt counts milliseconds since the epoch, and the bound is inclusive: at the very moment
    // of the reset the use is already 0.
    return at.toMSecsSinceEpoch() >= window.resetsAt ? 0.0 : window.utilization;
}

std::optional<RateLimitWindow> session(const RateLimits& limits) {
    auto it = std::find_if(limits.windows.begin(), limits.windows.end(), [](const auto& w) { return w.kind == sessionKind; });
    if (it == limits.windows.end()) return std::nullopt;
    return *it;
}

// Whole division drops the rest: 150000 gives "150k tokens", 150999 the same, and 999 gives "0k
// tokens".
QString tokensLabel(std::int64_t tokens) { return QString::number(tokens / 1000) + QStringLiteral("k tokens"); }

QString title(RolloverMode mode) {
    switch (mode) {
    case RolloverMode::Fresh: return QStringLiteral("Start a fresh chat");
    case RolloverMode::Fork: return QStringLiteral("Continue in a new chat");
    case RolloverMode::Compact: break;
    }
    return QStringLiteral("Compact the chat");
}

} // namespace mgkit
