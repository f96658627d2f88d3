#pragma once
// The usage limits of one agent login: the agent's latest status and the login's limit windows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

struct RateLimitWindow {
    std::string kind; // "five_hour", "seven_day", ...
    double utilization = 0.0;
    std::int64_t resetsAt = 0;

    static constexpr std::string_view json_name = "RateLimitWindow";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("kind", &RateLimitWindow::kind), required("utilization", &RateLimitWindow::utilization),
                          required("resetsAt", &RateLimitWindow::resetsAt)};
    }
    friend bool operator==(const RateLimitWindow&, const RateLimitWindow&) = default;
};

struct RateLimits {
    std::string status; // "rejected" when the login hit its limit
    std::vector<RateLimitWindow> windows;

    static constexpr std::string_view json_name = "RateLimits";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("status", &RateLimits::status), required("windows", &RateLimits::windows)};
    }
    friend bool operator==(const RateLimits&, const RateLimits&) = default;
};

} // namespace mg_proto::domain
