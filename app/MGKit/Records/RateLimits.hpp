#pragma once
// The app's side of rate-limit windows and of an orchestrator's rollover setting.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QDateTime>
#include <QString>

#include "mg_proto/domain/orchestrator.hpp"
#include "mg_proto/domain/rate_limits.hpp"

namespace mgkit {

using mg_proto::domain::RateLimits;
using mg_proto::domain::RateLimitWindow;
using mg_proto::domain::Rollover;
using mg_proto::domain::RolloverMode;

// The kind of the session window.
inline constexpr std::string_view sessionKind = "five_hour";

QDateTime resetDate(const RateLimitWindow& window);
// 0 from the reset on, until the host reports the window anew.
double utilization(const RateLimitWindow& window, const QDateTime& at);
// The first window of the session kind.
std::optional<RateLimitWindow> session(const RateLimits& limits);

inline constexpr std::int64_t rolloverDefaultAtTokens = 150000;
inline constexpr std::int64_t rolloverMinAtTokens = 20000;
inline constexpr std::int64_t rolloverMaxAtTokens = 800000;
inline constexpr std::int64_t rolloverAtTokensStep = 10000;
// "150k tokens".
QString tokensLabel(std::int64_t tokens);

inline constexpr std::array allRolloverModes{RolloverMode::Fresh, RolloverMode::Fork, RolloverMode::Compact};
QString title(RolloverMode mode);

} // namespace mgkit
