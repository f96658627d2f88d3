// Usage-limit refusals and their reset moments: the three phrases, the "|" epoch form, clock
// times with and without a date and zone, the hint and the account's windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mgd/agents/limit_retry/reset.hpp"

namespace {

namespace lr = mgd::agents::limit_retry;
namespace zones = mgd::agents::zones;
namespace json = mg_proto::json;
using namespace std::chrono;

// Turns a wall-clock time in a named zone into epoch milliseconds, whatever TZ says. Both results
// are dereferenced directly, so the zone must be known and the time must exist there.
std::int64_t at(const char* zone, int y, unsigned mo, unsigned d, int h, int mi) {
    auto wall = date::local_days(date::year(y) / date::month(mo) / date::day(d)) + hours(h) + minutes(mi);
    return *zones::instant(*zones::find(zone), wall);
}

// The tests run with the host's zone set to Berlin, so local times are known.
class Reset : public ::testing::Test {
protected:
    // A message that names no zone is read in the host's zone, so this must be in place before the
    // parser runs.
    void SetUp() override { ::setenv("TZ", "Europe/Berlin", 1); }
    void TearDown() override { ::unsetenv("TZ"); }
};

TEST_F(Reset, LimitPhrases) {
    auto kind = json::parse(R"({"errorKind":"rate_limit"})");
    auto other = json::parse(R"({"errorKind":"other"})");
    // The error kind is enough by itself, whatever the text says. A different kind does not veto a
    // phrase that matches, and the data may be null.
    EXPECT_TRUE(lr::is_limit("anything", &kind));
    EXPECT_TRUE(lr::is_limit("You've hit your limit", &other));
    EXPECT_TRUE(lr::is_limit("x You've reached your usage limit", nullptr));
    EXPECT_TRUE(lr::is_limit("Claude AI usage limit reached|1700000000", nullptr));
    // A reset time does not make a refusal: the wording must match one of the phrases, including
    // its case, though it may stand anywhere in the text.
    EXPECT_FALSE(lr::is_limit("You have hit your limit · resets 3pm", nullptr));
    EXPECT_FALSE(lr::is_limit("you've hit your limit", nullptr));
}

struct ResetCase {
    const char* message;
    // Passed to the parser as its clock, in milliseconds, so results do not depend on the day the
    // test runs.
    std::int64_t now;
    std::optional<std::int64_t> reset;
};

TEST_F(Reset, MessageForms) {
    const char* B = "Europe/Berlin";
    // In Tokyo it is 18:00 at this moment, so 5pm there means tomorrow; in New York it is 04:00,
    // so 5pm is still today.
    auto ten = at(B, 2026, 3, 2, 10, 0);
    // A bar settles the matter: if no usable number follows, a clock time later in the text is not
    // tried. A clock time equal to now counts as passed and moves to the next day, and a passed
    // date moves to the next year. February 29 is found from March 2027, as 2028 is a leap year,
    // but not from March 2026.
    const ResetCase cases[] = {
        {"Claude AI usage limit reached|1700000000", ten, 1'700'000'000'000},
        {"Claude AI usage limit reached|   1700000000 more", ten, 1'700'000'000'000},
        {"limit|abc resets 3pm", ten, std::nullopt},
        {"limit|99999999999999999999", ten, std::nullopt},
        {"You've hit your limit · resets 3pm", ten, at(B, 2026, 3, 2, 15, 0)},
        {"You've hit your limit · resets 3pm", at(B, 2026, 3, 2, 16, 0), at(B, 2026, 3, 3, 15, 0)},
        {"You've hit your limit · resets 3pm", at(B, 2026, 3, 2, 15, 0), at(B, 2026, 3, 3, 15, 0)},
        {"resets 3:05PM", ten, at(B, 2026, 3, 2, 15, 5)},
        {"resets 12am", ten, at(B, 2026, 3, 3, 0, 0)},
        {"resets 12pm", ten, at(B, 2026, 3, 2, 12, 0)},
        {"resets 3:75pm", ten, std::nullopt},
        {"RESETS 9 AM", ten, at(B, 2026, 3, 3, 9, 0)},
        {"resets 5pm (Asia/Tokyo)", ten, at("Asia/Tokyo", 2026, 3, 3, 17, 0)},
        {"resets 5pm (America/New_York)", ten, at("America/New_York", 2026, 3, 2, 17, 0)},
        {"resets 5pm (europe/paris)", ten, std::nullopt},
        {"resets 5pm ( Europe/Paris)", ten, std::nullopt},
        {"resets 5pm (Nowhere/Land)", ten, std::nullopt},
        {"resets Jan 5 at 3pm", at(B, 2026, 12, 20, 10, 0), at(B, 2027, 1, 5, 15, 0)},
        {"resets January 5, 3pm", at(B, 2026, 12, 20, 10, 0), at(B, 2027, 1, 5, 15, 0)},
        {"resets Jan 5, 12am", ten, at(B, 2027, 1, 5, 0, 0)},
        {"resets Mar 5, 12am", ten, at(B, 2026, 3, 5, 0, 0)},
        {"resets Foo 5 3pm", ten, std::nullopt},
        {"resets Feb 30 at 9am", ten, std::nullopt},
        {"resets Feb 29 at 9am", ten, std::nullopt},
        {"resets Feb 29 at 9am", at(B, 2027, 3, 2, 10, 0), at(B, 2028, 2, 29, 9, 0)},
        {"no time at all", ten, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(lr::message_reset(c.message, c.now), c.reset);
    }
}

TEST_F(Reset, HintThenWindowsThenMessage) {
    std::int64_t now = 1'800'000'000'000;
    mg_proto::domain::RateLimits limits;
    // Only the first two windows are both used up (1.0 or more) and still ahead; "opus" is just
    // short and "old" has already reset.
    limits.windows = {{"five_hour", 1.0, now + 3'600'000}, {"seven_day", 1.2, now + 7'200'000},
                      {"opus", 0.99, now + 9'000'000}, {"old", 1.0, now - 1}};
    const char* message = "You've hit your limit|1700000000";
    EXPECT_EQ(lr::reset_time(now + 5, limits, message, now), now + 5);
    // A hint in the past is dropped. Of the two full windows the later reset wins, since the chat
    // stays blocked until both have reset.
    EXPECT_EQ(lr::reset_time(now - 5, limits, message, now), now + 7'200'000);
    EXPECT_EQ(lr::reset_time(std::nullopt, std::nullopt, message, now), 1'700'000'000'000);
    // Only "opus" is left, at 0.99. With no full window the message decides, even though its
    // moment lies before `now`.
    limits.windows.resize(3);
    limits.windows.erase(limits.windows.begin(), limits.windows.begin() + 2);
    EXPECT_EQ(lr::reset_time(std::nullopt, limits, message, now), 1'700'000'000'000);
}

} // namespace
