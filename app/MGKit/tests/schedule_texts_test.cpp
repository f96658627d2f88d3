// Schedule texts as tables, in a pinned zone other than the machine's and under a German locale.
#include <gtest/gtest.h>

#include <QLocale>

#include <functional>

#include "MGKit/Schedules/ScheduleTexts.hpp"
#include "MGKit/Schedules/ScheduleTimeText.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace sch = mg_proto::schedule;
using W = Weekday;

// Shares one fixed moment and one zone. The tests pass both into the functions that need them, so
// no expected text depends on the machine's clock or time zone.
class ScheduleTexts : public ::testing::Test {
protected:
    // The default locale is process-wide. Under German, a function that formats day or month names
    // through it would give German names and miss the English texts expected here. TearDown puts
    // the system locale back so that later tests in the same process do not inherit this one.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    // Must stay declared before now, whose initialiser uses it: members are initialised in
    // declaration order.
    const QTimeZone zone{"Asia/Tokyo"};
    // Wednesday 11 March 2026, 23:30 in Tokyo.
    const QDateTime now{QDate(2026, 3, 11), QTime(23, 30), zone};
    // Turns a Tokyo wall time in March 2026 into the epoch milliseconds the records hold. at(12,
    // 0, 10), for instance, lies 40 minutes after now.
    std::int64_t at(int day, int h, int m) const {
        return QDateTime(QDate(2026, 3, day), QTime(h, m), zone).toMSecsSinceEpoch();
    }
};

// Minutes split into hours and a remainder, and a zero part is left out: 90 gives "1 h 30 min" and
// 120 gives "2 h". Zero itself still needs a text, "0 min", and there is no unit above the hour,
// so 1440 stays "24 h".
TEST_F(ScheduleTexts, Durations) {
    const std::pair<std::uint32_t, const char*> cases[] = {{45, "45 min"}, {60, "1 h"},        {90, "1 h 30 min"},
                                                           {150, "2 h 30 min"}, {1440, "24 h"}, {0, "0 min"},
                                                           {59, "59 min"}, {61, "1 h 1 min"},  {120, "2 h"}};
    for (auto [minutes, text] : cases) EXPECT_EQ(durationText(minutes), text) << minutes;
}

TEST_F(ScheduleTexts, DaysWindowsAndFrequencies) {
    // An empty list of days and the full week mean the same thing, no restriction, so both must
    // read alike.
    EXPECT_EQ(daysText({}), "Daily");
    EXPECT_EQ(daysText(allWeekdays()), "Daily");
    // Days come out in week order and once each, whatever order and repeats the list has.
    EXPECT_EQ(daysText({W::Friday, W::Monday, W::Friday}), "Mon, Fri");
    // A daily frequency puts its days in front of the time and spells out Monday to Friday. A
    // window puts them after its hours, shortens the same five days to "weekdays" in whatever
    // order they are listed, and leaves the days out when there are none or all seven. A window
    // that runs past midnight, 22:00 to 06:00, is printed as given.
    const struct {
        sch::ScheduleFrequency frequency;
        const char* text;
    } cases[] = {
        {sch::DailyFrequency{"09:00", {}}, "Daily at 09:00"},
        {sch::DailyFrequency{"18:30", {W::Friday, W::Monday}}, "Mon, Fri at 18:30"},
        {sch::DailyFrequency{"08:00", workdays()}, "Mon, Tue, Wed, Thu, Fri at 08:00"},
        {sch::EveryFrequency{30, std::nullopt}, "Every 30 min"},
        {sch::EveryFrequency{90, sch::ScheduleWindow{"09:00", "17:00",
                                                     {W::Friday, W::Thursday, W::Wednesday, W::Tuesday, W::Monday}}},
         "Every 1 h 30 min, 09:00\u201317:00 weekdays"},
        {sch::EveryFrequency{45, sch::ScheduleWindow{"22:00", "06:00", {W::Sunday, W::Saturday}}},
         "Every 45 min, 22:00\u201306:00 Sat, Sun"},
        {sch::EveryFrequency{45, sch::ScheduleWindow{"09:00", "17:00", allWeekdays()}},
         "Every 45 min, 09:00\u201317:00"},
        {sch::EveryFrequency{45, sch::ScheduleWindow{"09:00", "17:00", {}}}, "Every 45 min, 09:00\u201317:00"},
    };
    // The en dash takes several bytes in a narrow string, so the expected text is decoded as UTF-8
    // before the comparison.
    for (const auto& c : cases) EXPECT_EQ(frequencySummary(c.frequency), QString::fromUtf8(c.text));
    EXPECT_EQ(initial(W::Thursday), "T");
    EXPECT_EQ(title(sch::ScheduleNewRuns::Read), "Read");
}

TEST_F(ScheduleTexts, CheckOutcomesAndReports) {
    // A timeout takes precedence over the exit code: 124 does not appear in the summary. Without a
    // code the summary is a bare "failed". Empty error output counts as no output, while output
    // that exists is returned unchanged, trailing newline included.
    const struct {
        sch::ScheduleCheckOutcome outcome;
        const char* summary;
        bool failure;
        std::optional<QString> output;
    } cases[] = {
        {sch::CheckSkipped{}, "skipped", false, std::nullopt},
        {sch::CheckRan{}, "ran", false, std::nullopt},
        {sch::CheckFailed{124, true, "slow"}, "timed out", true, "slow"},
        {sch::CheckFailed{std::nullopt, false, ""}, "failed", true, std::nullopt},
        {sch::CheckFailed{1, false, "boom\n"}, "failed (exit 1)", true, "boom\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcomeSummary(c.outcome), c.summary);
        EXPECT_EQ(isFailure(c.outcome), c.failure);
        EXPECT_EQ(failureOutput(c.outcome), c.output);
    }
    // The timeout flag is looked at before the exit code, so even code 0 reads as timed out. A
    // missing code without a timeout means that a signal ended the process.
    EXPECT_EQ(reportSummary({0, true, "", ""}), "Timed out");
    EXPECT_EQ(reportSummary({std::nullopt, false, "", ""}), "Killed by a signal");
    EXPECT_EQ(reportSummary({2, false, "", ""}), "Exit code 2");
}

TEST_F(ScheduleTexts, ClockTimesReadTolerantlyAndWriteTwoDigits) {
    // Reading skips a piece that is no number, so "x:15:20" gives 15 and 20, and takes a missing
    // piece as zero. It does not limit the range: "99:99" is kept as 99 and 99, and text() is what
    // brings it down to 23:59.
    const struct {
        const char* text;
        ClockTime time;
        const char* written;
    } cases[] = {
        {"09:30", {9, 30}, "09:30"}, {"7:5", {7, 5}, "07:05"}, {"+7:05", {7, 5}, "07:05"},
        {"", {0, 0}, "00:00"},       {"12", {12, 0}, "12:00"}, {"x:15:20", {15, 20}, "15:20"},
        {"99:99", {99, 99}, "23:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClockTime::read(c.text), c.time) << c.text;
        EXPECT_EQ(ClockTime::read(c.text).text(), c.written) << c.text;
    }
}

TEST_F(ScheduleTexts, RelativeTimesFollowTheZoneNotTheLocale) {
    // Only 40 minutes ahead, yet "tomorrow": the day word follows the calendar date in the zone,
    // not the hours between the two moments.
    EXPECT_EQ(ScheduleTimeText::dayAndTime(at(12, 0, 10), now, zone), "tomorrow at 00:10");
    EXPECT_EQ(ScheduleTimeText::timeOrDayAndTime(at(12, 0, 10), now, zone), "tomorrow at 00:10");
    // On the same day this variant drops the day word and keeps the time alone.
    EXPECT_EQ(ScheduleTimeText::timeOrDayAndTime(at(11, 23, 45), now, zone), "at 23:45");
    EXPECT_EQ(ScheduleTimeText::dayAndTime(at(13, 9, 0), now, zone), "Fri 13 Mar at 09:00");
    EXPECT_EQ(ScheduleTimeText::dayAndTime(at(10, 18, 0), now, zone), "yesterday at 18:00");
    // 23:30 in Tokyo is still the afternoon of the same day in UTC.
    EXPECT_EQ(ScheduleTimeText::dayAndTime(at(12, 0, 10), now, QTimeZone::utc()), "today at 15:10");
}

// One record is built up step by step, so each expectation shows which field takes over the text
// from the ones set before it.
TEST_F(ScheduleTexts, NextRunTimingAndLastCheck) {
    Schedule s;
    s.settings.frequency = sch::DailyFrequency{"09:00", {}};
    EXPECT_EQ(timingText(s, now, zone), "Daily at 09:00 \u00B7 Off");
    s.nextRunAt = at(12, 9, 0);
    EXPECT_EQ(nextRunText(s, now, zone), "Next run tomorrow at 09:00");
    // nextRunAt is still set here: an archived schedule shows its end instead of the next run.
    s.archivedAt = at(11, 10, 12);
    EXPECT_EQ(nextRunText(s, now, zone), "Archived today at 10:12");
    s.archivedByRun = "run-1";
    EXPECT_EQ(nextRunText(s, now, zone), "Ended by its run today at 10:12");

    s.lastCheck = sch::ScheduleCheckResult{at(10, 9, 0), sch::CheckFailed{1, false, ""}};
    EXPECT_EQ(lastCheckText(s, now, zone), std::nullopt); // a result without a check in the settings
    // The stored result is unchanged. Adding a check to the settings is what makes it show.
    s.settings.check = sch::ScheduleCheck{"true", defaultCheckTimeoutSecs};
    EXPECT_EQ(lastCheckText(s, now, zone), "Last check yesterday at 09:00: failed (exit 1)");
}

TEST_F(ScheduleTexts, RecordsReadAndWriteTheHostsForm) {
    const auto read = [](const char* text) { return decodeRecordText<sch::Schedule>(text); };
    // lastRunAt is null and lastCheck is absent. Both forms must read as an empty optional.
    const char* minimal = R"({"id":"s","createdAt":1,"attachments":[],"checkFailureUnseen":false,"lastRunAt":null,
        "settings":{"name":"n","projectId":"p","agentId":"a","prompt":[],"config":[],
        "target":{"type":"newWorktree"},"frequency":{"type":"every","minutes":30},"newRuns":"read",
        "keepRuns":5,"enabled":true}})";
    const auto s = read(minimal);
    EXPECT_FALSE(s.lastRunAt);
    EXPECT_FALSE(s.lastCheck);
    const auto written = encodeRecordText(s);
    EXPECT_EQ(written.find("lastCheck"), std::string::npos) << written;
    EXPECT_EQ(decodeRecordText<sch::Schedule>(written), s);
    // The erased text, key, empty list and comma, is exactly 17 characters long. If the key were
    // written differently above, find would return npos and replace would throw outside the
    // expectation, failing the test.
    const std::string noAttachments = std::string(minimal).replace(std::string(minimal).find(R"("attachments":[],)"), 17, "");
    // A missing list is refused rather than read as an empty one.
    EXPECT_ANY_THROW(read(noAttachments.c_str()));
    // The two optional keys the host's form keeps as null, and no others.
    EXPECT_NE(written.find(R"("target":{"type":"newWorktree","baseRef":null})"), std::string::npos) << written;
    EXPECT_EQ(written.find(R"("lastRunAt")"), std::string::npos) << written;
    const auto failed = encodeRecordText(sch::ScheduleCheckOutcome(sch::CheckFailed{std::nullopt, true, "late"}));
    // Comparing the whole string also pins the key order, with the tag first.
    EXPECT_EQ(failed, R"({"type":"failed","exitCode":null,"timedOut":true,"stderr":"late"})");
    // The report leaves a missing exit code out, unlike the failed outcome above, which writes it
    // as null.
    EXPECT_EQ(encodeRecordText(sch::ScheduleCheckReport{std::nullopt, false, "", ""}).find("exitCode"), std::string::npos);
}

TEST_F(ScheduleTexts, AnUnknownTagIsRefusedNamingTheUnionAndTheTag) {
    // The reads are wrapped in functions because each decodes a different type, which a plain
    // table could not hold.
    struct Case {
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {[] { decodeRecordText<sch::ScheduleTarget>(R"({"type":"bogus"})"); }, "Unknown schedule target bogus"},
        {[] { decodeRecordText<sch::ScheduleFrequency>(R"({"type":"hourly"})"); }, "Unknown schedule frequency hourly"},
        {[] { decodeRecordText<sch::ScheduleCheckOutcome>(R"({"type":"maybe"})"); }, "Unknown check outcome maybe"},
    };
    for (const auto& c : cases) {
        // The message has to be inspected, so the exception is caught by hand. ADD_FAILURE covers
        // a read that throws nothing and lets the remaining cases run.
        try {
            c.read();
            ADD_FAILURE() << c.message << ": read";
        } catch (const std::exception& e) {
            // rfind with position 0 can match only at the start, so this is a prefix test and
            // further text after the tag is allowed.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // The host's own readers keep the shared wording.
    try {
        // The same text read through mg_proto directly, without decodeRecordText, so the app's own
        // wording must not appear here.
        mg_proto::json::from_text<sch::ScheduleTarget>(R"({"type":"bogus"})");
        ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("unknown variant `bogus`"), std::string::npos) << e.what();
    }
}

} } // namespace
} // namespace mgkit
