/*
 * Lays the usage windows of a JSON report over the ones known before. merge() hands each candidate
 * object to parse_window(), which converts the reset time with seconds_to_ms(). A candidate that
 * does not read is skipped, so an earlier window of that kind stays as it was.
 */
#include "mgd/agents/rate_limits.hpp"

#include <algorithm>
#include <limits>

#include "mgd/agents/json_lookup.hpp"

namespace mgd::agents::rate_limits {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
using json_lookup::int64_of;

std::int64_t seconds_to_ms(std::int64_t seconds) {
    // The division rounds towards zero, so any value within ±limit can be multiplied without
    // overflow: 9223372036854775 gives 9223372036854775000, and one second more returns the
    // maximum.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
    if (seconds > limit)
        return std::numeric_limits<std::int64_t>::max();
    if (seconds < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return seconds * 1000;
}

std::optional<dom::RateLimitWindow> parse_window(const std::string& kind, const json::Value& value) {
    const json::Value* utilization = value.find("utilization");
    if (!utilization || !utilization->is_number())
        return std::nullopt;
    auto resets_at = int64_of(value.find("resetsAt"));
    if (!resets_at)
        return std::nullopt;
    return dom::RateLimitWindow{kind, utilization->to_double(), seconds_to_ms(*resets_at)};
}

dom::RateLimits merge(std::optional<dom::RateLimits> previous, const json::Value& report) {
    dom::RateLimits out;
    if (previous)
        out.windows = std::move(previous->windows);

    std::vector<dom::RateLimitWindow> reported;
    if (const json::Value* unified = report.find("unifiedWindows"); unified && unified->is_object())
        for (const auto& m : unified->as_object())
            if (auto w = parse_window(m.key, m.value))
                reported.push_back(std::move(*w));
    if (const json::Value* type = report.find("rateLimitType"); type && type->is_string())
        if (auto w = parse_window(type->as_string(), report))
            reported.push_back(std::move(*w));

    for (auto& w : reported) {
        // Erasing before appending keeps one window per kind even when the report holds a kind
        // twice; the window named by "rateLimitType" was collected last and therefore wins.
        std::erase_if(out.windows, [&](const dom::RateLimitWindow& old) { return old.kind == w.kind; });
        out.windows.push_back(std::move(w));
    }
    std::stable_sort(out.windows.begin(), out.windows.end(),
                     [](const dom::RateLimitWindow& a, const dom::RateLimitWindow& b) { return a.kind < b.kind; });

    // Unlike the windows, the status is not carried over from `previous`.
    const json::Value* status = report.find("status");
    out.status = status && status->is_string() ? status->as_string() : "";
    return out;
}

} // namespace mgd::agents::rate_limits
