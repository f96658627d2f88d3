#include "mgd/agents/rate_limits.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace mgd::agents::rate_limits {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;

std::optional<dom::RateLimitWindow> parse_window(std::string_view kind, const json::Value& value) {
    const json::Value* utilization = value.find("utilization");
    const json::Value* resets = value.find("resetsAt");
    if (!utilization || !utilization->is_number() || !resets)
        return std::nullopt;
    std::int64_t seconds = 0;
    if (resets->kind() == json::Kind::Int)
        seconds = resets->as_int();
    else if (resets->kind() == json::Kind::UInt &&
             resets->as_uint() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        seconds = static_cast<std::int64_t>(resets->as_uint());
    else
        return std::nullopt;
    return dom::RateLimitWindow{std::string(kind), utilization->to_double(), seconds * 1000};
}

dom::RateLimits merge(std::optional<dom::RateLimits> previous, const json::Value& report) {
    std::vector<dom::RateLimitWindow> windows = previous ? std::move(previous->windows) : std::vector<dom::RateLimitWindow>{};
    std::vector<dom::RateLimitWindow> reported;
    if (const auto* unified = report.find("unifiedWindows"); unified && unified->is_object())
        for (const auto& member : unified->as_object())
            if (auto w = parse_window(member.key, member.value))
                reported.push_back(std::move(*w));
    if (const auto* type = report.find("rateLimitType"); type && type->is_string())
        if (auto w = parse_window(type->as_string(), report))
            reported.push_back(std::move(*w));
    for (auto& w : reported) {
        std::erase_if(windows, [&](const dom::RateLimitWindow& old) { return old.kind == w.kind; });
        windows.push_back(std::move(w));
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const dom::RateLimitWindow& a, const dom::RateLimitWindow& b) { return a.kind < b.kind; });
    const auto* status = report.find("status");
    return dom::RateLimits{status && status->is_string() ? status->as_string() : std::string(), std::move(windows)};
}

} // namespace mgd::agents::rate_limits
