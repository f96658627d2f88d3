/*
 * Formats a number of seconds as short text, choosing the form by its size and first turning input
 * that a long long cannot hold into 0.
 */
#include "MGKit/Transcript/DurationText.hpp"

#include <cmath>
#include <cstdint>

namespace mgkit::DurationText {

QString format(double seconds) {
    if (!std::isfinite(seconds) || std::abs(seconds) >= 9.2e18) seconds = 0;
    if (seconds < 10) return QString::asprintf("%.1fs", seconds);
    if (seconds < 60) return QStringLiteral("%1s").arg(static_cast<long long>(std::round(seconds)));
    // Cuts off fractions instead of rounding: 125.9 becomes 125, shown as "2m 05s", and 3725 gives
    // "1h 02m".
    const auto n = static_cast<long long>(std::trunc(seconds));
    if (seconds < 3600) return QString::asprintf("%lldm %02llds", n / 60, n % 60);
    return QString::asprintf("%lldh %02lldm", n / 3600, (n % 3600) / 60);
}

QString clock(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18) seconds = 0;
    const auto n = static_cast<long long>(std::floor(seconds));
    if (n < 3600) return QString::asprintf("%lld:%02lld", n / 60, n % 60);
    return QString::asprintf("%lld:%02lld:%02lld", n / 3600, (n % 3600) / 60, n % 60);
}

} // namespace mgkit::DurationText
