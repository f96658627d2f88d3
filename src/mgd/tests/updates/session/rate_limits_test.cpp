#include <gtest/gtest.h>

#include "mgd/agents/rate_limits.hpp"

namespace {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
namespace rate_limits = mgd::agents::rate_limits;

dom::RateLimits limits(const char* text) { return json::from_text<dom::RateLimits>(text); }

TEST(RateLimits, ReportsMergeIntoThePreviousWindows) {
    const char* previous = R"({"status":"allowed","windows":[{"kind":"five_hour","utilization":0.5,"resetsAt":1000},)"
                           R"({"kind":"seven_day","utilization":0.1,"resetsAt":2000}]})";
    struct Case {
        const char* name;
        const char* previous; // none when null
        const char* report;
        const char* merged;
    };
    const Case cases[] = {
        {"only a status keeps every window", previous, R"({"status":"rejected"})",
         R"({"status":"rejected","windows":[{"kind":"five_hour","utilization":0.5,"resetsAt":1000},{"kind":"seven_day","utilization":0.1,"resetsAt":2000}]})"},
        {"no status empties it", previous, R"({})",
         R"({"status":"","windows":[{"kind":"five_hour","utilization":0.5,"resetsAt":1000},{"kind":"seven_day","utilization":0.1,"resetsAt":2000}]})"},
        {"the top-level window wins over a unified one of its kind", previous,
         R"({"status":"allowed","rateLimitType":"five_hour","utilization":0.75,"resetsAt":50,
             "unifiedWindows":{"seven_day":{"utilization":0.2,"resetsAt":60},"five_hour":{"utilization":0.1,"resetsAt":70}}})",
         R"({"status":"allowed","windows":[{"kind":"five_hour","utilization":0.75,"resetsAt":50000},{"kind":"seven_day","utilization":0.2,"resetsAt":60000}]})"},
        {"a fractional reset drops the top-level window only", nullptr,
         R"({"rateLimitType":"five_hour","utilization":1,"resetsAt":5.5,"unifiedWindows":{"opus":{"utilization":1,"resetsAt":9}}})",
         R"({"status":"","windows":[{"kind":"opus","utilization":1.0,"resetsAt":9000}]})"},
        {"unreadable unified windows are skipped", nullptr,
         R"({"unifiedWindows":{"b":7,"c":{"utilization":0.5},"d":{"resetsAt":1},"e":{"utilization":"1","resetsAt":1},
             "f":{"utilization":0.5,"resetsAt":18446744073709551615},"a":{"utilization":-1,"resetsAt":-3}}})",
         R"({"status":"","windows":[{"kind":"a","utilization":-1.0,"resetsAt":-3000}]})"},
        {"windows sort by kind in bytes", nullptr,
         R"({"status":"s","unifiedWindows":{"seven_day_opus":{"utilization":0,"resetsAt":3},"seven_day":{"utilization":0,"resetsAt":2},
             "Z":{"utilization":0,"resetsAt":1}}})",
         R"({"status":"s","windows":[{"kind":"Z","utilization":0.0,"resetsAt":1000},{"kind":"seven_day","utilization":0.0,"resetsAt":2000},{"kind":"seven_day_opus","utilization":0.0,"resetsAt":3000}]})"},
        {"a rateLimitType that is not text names no window", previous,
         R"({"status":"allowed","rateLimitType":5,"utilization":1,"resetsAt":1})",
         R"({"status":"allowed","windows":[{"kind":"five_hour","utilization":0.5,"resetsAt":1000},{"kind":"seven_day","utilization":0.1,"resetsAt":2000}]})"},
        {"not an object", previous, R"("rejected")",
         R"({"status":"","windows":[{"kind":"five_hour","utilization":0.5,"resetsAt":1000},{"kind":"seven_day","utilization":0.1,"resetsAt":2000}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<dom::RateLimits> before;
        if (c.previous)
            before = limits(c.previous);
        EXPECT_EQ(json::to_text(rate_limits::merge(before, json::parse(c.report))), c.merged);
    }
}

TEST(RateLimits, AWindowNeedsBothNumbers) {
    auto w = rate_limits::parse_window("five_hour", json::parse(R"({"utilization":1,"resetsAt":-7})"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->utilization, 1.0);
    EXPECT_EQ(w->resetsAt, -7000);
    EXPECT_FALSE(rate_limits::parse_window("k", json::parse(R"({"utilization":null,"resetsAt":1})")));
    EXPECT_FALSE(rate_limits::parse_window("k", json::parse(R"({"utilization":1,"resetsAt":1e3})")));
    EXPECT_FALSE(rate_limits::parse_window("k", json::parse(R"([1,2])")));
    // Seconds past what milliseconds can hold saturate.
    EXPECT_EQ(rate_limits::parse_window("k", json::parse(R"({"utilization":0,"resetsAt":9223372036854775807})"))->resetsAt,
              std::numeric_limits<std::int64_t>::max());
}

} // namespace
