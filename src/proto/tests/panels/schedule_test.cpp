/*
 * Pins down the JSON contract of the schedule records: which texts are accepted, the exact bytes
 * they are written back as, and the exact message given for a refused text. Accepted inputs go
 * through schedule_rewritten, which reads, writes and rereads before the result is compared;
 * refused inputs go through text_message, whose result is compared with the expected error. The
 * tests build up from the small tagged types to the settings and then the full stored schedule.
 * The settings and stored-schedule tests share settings_text, which they cut, extend or embed, so
 * a change to that constant reaches both.
 */
#include <gtest/gtest.h>

#include <string>

#include "mg_proto/json.hpp"
#include "../support/cases.hpp"
#include "mg_proto/schedule/check.hpp"
#include "mg_proto/schedule/frequency.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mg_proto/schedule/settings.hpp"

namespace json = mg_proto::json;
namespace schedule = mg_proto::schedule;

namespace { namespace MG_UNITY_ID {

using mg_proto::testing::text_message;

// T needs JSON reading and writing plus operator==. The caller compares only the returned text, so
// the agreement between the two writers and the reread is checked here for every accepted input.
template <class T>
std::string schedule_rewritten(std::string_view input) {
    // from_text throws on refused input, so only texts that should be accepted belong here;
    // refusals go to text_message.
    auto v = json::from_text<T>(input);
    std::string text = json::to_text(v);
    // The direct writer and the route through a json::Value must give the same bytes, including
    // key order and explicit nulls.
    EXPECT_EQ(json::to_text(json::to_value(v)), text) << input;
    // Reading the written text back must give an equal record, so a field lost in writing shows up
    // even when the expected text looks plausible.
    EXPECT_EQ(json::from_value<T>(json::parse(text)), v) << input;
    return text;
}

// Both members are strings because later tables build rows by concatenation and replace.
struct ScheduleCase {
    // JSON text handed to the reader.
    std::string input;
    // The rewritten JSON in the accepting tables, the error message in the refusing ones.
    std::string expected;
};

// Reading checks shape and integer range but not meaning: zero minutes, "9:5" and even "25:99" are
// accepted and written back unchanged. Judging a time of day is left to parse_time.
TEST(ScheduleFrequency, FormsAndRefusals) {
    // Rows show the normal form: type first, keys in a fixed order, an absent window written as
    // null, unknown keys such as "x" and "extra" dropped. Weekdays keep their order and
    // duplicates, so friday, monday, friday comes back as three entries.
    const ScheduleCase cases[] = {
        {R"({"type":"every","minutes":15})", R"({"type":"every","minutes":15,"window":null})"},
        {R"({"type":"every","minutes":15,"window":null})", R"({"type":"every","minutes":15,"window":null})"},
        {R"({"minutes":0,"type":"every","window":{"to":"17:00","from":"9:5","weekdays":[],"x":1}})",
         R"({"type":"every","minutes":0,"window":{"from":"9:5","to":"17:00","weekdays":[]}})"},
        {R"({"weekdays":["friday","monday","friday"],"at":"07:05","type":"daily","extra":true})",
         R"({"type":"daily","at":"07:05","weekdays":["friday","monday","friday"]})"},
        {R"({"type":"daily","at":"25:99","weekdays":[]})", R"({"type":"daily","at":"25:99","weekdays":[]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(schedule_rewritten<schedule::ScheduleFrequency>(c.input), c.expected) << c.input;
    // Names are case sensitive, so "Daily" and "Monday" are unknown variants. Numbers fail in two
    // ways: -5 and 4294967296 (one past the largest u32, 4294967295) are integers with an invalid
    // value, while 2.5 is an invalid type. The window may be null or absent, but once given as an
    // object it needs from, to and weekdays.
    const ScheduleCase refusals[] = {
        {R"({"type":"daily","at":"07:00"})", "missing field `weekdays`"},
        {R"({"type":"Daily","at":"07:00","weekdays":[]})", "unknown variant `Daily`, expected `every` or `daily`"},
        {R"({"type":"daily","at":"07:00","weekdays":["Monday"]})",
         "unknown variant `Monday`, expected one of `monday`, `tuesday`, `wednesday`, `thursday`, `friday`, `saturday`, `sunday`"},
        {R"({"type":"every","minutes":-5})", "invalid value: integer `-5`, expected u32"},
        {R"({"type":"every","minutes":2.5})", "invalid type: floating point `2.5`, expected u32"},
        {R"({"type":"every","minutes":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"type":"every","minutes":1,"window":{"to":"1:00","weekdays":[]}})", "missing field `from`"},
        {R"({"type":"every","minutes":1,"window":{"from":"1:00","weekdays":[]}})", "missing field `to`"},
        {R"({"type":"every","minutes":1,"window":{"from":"1:00","to":"2:00"}})", "missing field `weekdays`"},
        {R"({"type":"every","minutes":1,"window":"always"})", "invalid type: string \"always\", expected struct ScheduleWindow"},
        {R"({"type":"daily","at":null,"weekdays":[]})", "invalid type: null, expected a string"},
        {R"({"type":"daily","at":"1:00","weekdays":"monday"})", "invalid type: string \"monday\", expected a sequence"},
        {R"("daily")", "invalid type: string \"daily\", expected internally tagged enum ScheduleFrequency"},
        {R"({"type":true,"minutes":1})", "invalid type: boolean `true`, expected variant identifier"},
        {R"({"minutes":1})", "missing field `type`"},
    };
    for (const auto& c : refusals) EXPECT_EQ(text_message<schedule::ScheduleFrequency>(c.input), c.expected) << c.input;
}

TEST(ScheduleTarget, FormsAndRefusals) {
    // An absent baseRef is accepted and written as null, whereas the workspace form below has no
    // default for workspaceId and refuses its absence.
    EXPECT_EQ(schedule_rewritten<schedule::ScheduleTarget>(R"({"type":"newWorktree"})"), R"({"type":"newWorktree","baseRef":null})");
    EXPECT_EQ(schedule_rewritten<schedule::ScheduleTarget>(R"({"baseRef":"main","type":"newWorktree"})"),
              R"({"type":"newWorktree","baseRef":"main"})");
    EXPECT_EQ(schedule_rewritten<schedule::ScheduleTarget>(R"({"type":"workspace","workspaceId":"w"})"),
              R"({"type":"workspace","workspaceId":"w"})");
    EXPECT_EQ(text_message<schedule::ScheduleTarget>(R"({"type":"workspace"})"), "missing field `workspaceId`");
    // The tag is matched literally, so the snake case spelling is not an alias for newWorktree.
    EXPECT_EQ(text_message<schedule::ScheduleTarget>(R"({"type":"new_worktree"})"),
              "unknown variant `new_worktree`, expected `workspace` or `newWorktree`");
    EXPECT_EQ(text_message<schedule::ScheduleTarget>("null"),
              "invalid type: null, expected internally tagged enum ScheduleTarget");
}

// Covers the step that gives the stored text a meaning, which reading the JSON leaves out.
TEST(ScheduleFrequency, TimesOfDay) {
    using schedule::TimeOfDay;
    // An empty time means the text must be refused with nullopt. Each side of the single colon may
    // have one leading plus and any number of leading zeros, so "+7:+5" gives 7 and 5, and
    // "0023:0059" gives 23 and 59. Spaces, a minus sign, a missing side and a second colon are
    // refused, as are hour 24, minute 60 and a number too large to hold.
    struct {
        const char* text;
        std::optional<TimeOfDay> time;
    } cases[] = {
        {"07:05", TimeOfDay{7, 5}},   {"7:5", TimeOfDay{7, 5}},   {"+7:05", TimeOfDay{7, 5}},
        {"0023:0059", TimeOfDay{23, 59}}, {"0:00", TimeOfDay{0, 0}}, {"+7:+5", TimeOfDay{7, 5}},
        {"24:00", {}}, {"12:60", {}}, {"12:30:00", {}}, {"12", {}},  {":30", {}},   {"12:", {}},
        {"-1:00", {}}, {"", {}},      {" 7:05", {}},    {"7 :05", {}}, {"7: 05", {}}, {"+:05", {}},
        {"++7:05", {}}, {"99999999999:00", {}}, {"7:05 ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(schedule::parse_time(c.text), c.time) << c.text;
    // The week starts on Monday at 0 and ends on Sunday at 6. Code that takes weekday numbers from
    // a source counting from Sunday must convert them first.
    EXPECT_EQ(schedule::weekday_index(schedule::Weekday::Monday), 0u);
    EXPECT_EQ(schedule::weekday_index(schedule::Weekday::Sunday), 6u);
}

TEST(ScheduleCheck, FormsAndRefusals) {
    // Only the failed form carries data. Its exitCode may be left out and is then written as null,
    // and it may be negative. The ran form drops exitCode and stdout like any unknown keys, so
    // those values do not survive a rewrite.
    const ScheduleCase cases[] = {
        {R"({"type":"failed","timedOut":false,"stderr":""})", R"({"type":"failed","exitCode":null,"timedOut":false,"stderr":""})"},
        {R"({"type":"failed","exitCode":null,"timedOut":true,"stderr":"x"})", R"({"type":"failed","exitCode":null,"timedOut":true,"stderr":"x"})"},
        {R"({"stderr":"e","exitCode":-3,"timedOut":false,"type":"failed"})", R"({"type":"failed","exitCode":-3,"timedOut":false,"stderr":"e"})"},
        {R"({"type":"ran","exitCode":0,"stdout":"x"})", R"({"type":"ran"})"},
        {R"({"type":"skipped"})", R"({"type":"skipped"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(schedule_rewritten<schedule::ScheduleCheckOutcome>(c.input), c.expected) << c.input;
    // timedOut and stderr have no default, unlike exitCode. 2147483648 is one past the largest
    // i32, so it is refused as a value and not wrapped to a negative number.
    const ScheduleCase refusals[] = {
        {R"({"type":"failed","exitCode":1,"stderr":""})", "missing field `timedOut`"},
        {R"({"type":"failed","exitCode":1,"timedOut":false})", "missing field `stderr`"},
        {R"({"type":"failed","exitCode":2147483648,"timedOut":false,"stderr":""})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"type":"passed"})", "unknown variant `passed`, expected one of `skipped`, `ran`, `failed`"},
        {R"({})", "missing field `type`"},
        {R"(true)", "invalid type: boolean `true`, expected internally tagged enum ScheduleCheckOutcome"},
    };
    for (const auto& c : refusals) EXPECT_EQ(text_message<schedule::ScheduleCheckOutcome>(c.input), c.expected) << c.input;
    // The unknown shell key is dropped, and command is written before timeoutSecs whatever order
    // they arrived in.
    EXPECT_EQ(schedule_rewritten<schedule::ScheduleCheck>(R"({"timeoutSecs":30,"command":"true","shell":"zsh"})"),
              R"({"command":"true","timeoutSecs":30})");
    EXPECT_EQ(text_message<schedule::ScheduleCheck>(R"({"command":"true"})"), "missing field `timeoutSecs`");
    EXPECT_EQ(text_message<schedule::ScheduleCheck>(R"({"command":"true","timeoutSecs":-1})"), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(text_message<schedule::ScheduleCheck>(R"(7)"), "invalid type: integer `7`, expected struct ScheduleCheck");
    // The message names outcome, so the at value was found and the missing part is the nested
    // result.
    EXPECT_EQ(text_message<schedule::ScheduleCheckResult>(R"({"at":1})"), "missing field `outcome`");
    EXPECT_EQ(text_message<schedule::ScheduleCheckResult>(R"("x")"), "invalid type: string \"x\", expected struct ScheduleCheckResult");
}

// Reports are checked for writing only, once directly and once through a json::Value. Empty
// strings and an empty exit code keep their keys.
TEST(ScheduleCheck, ReportsAreWrittenWithEveryKey) {
    // The initialisers are positional: exitCode, timedOut, stdout, stderr. No exit code together
    // with timedOut false is a state of its own, distinct from the timeout below.
    schedule::ScheduleCheckReport killed{std::nullopt, false, "partial", ""};
    EXPECT_EQ(json::to_text(killed), R"({"exitCode":null,"timedOut":false,"stdout":"partial","stderr":""})");
    schedule::ScheduleCheckReport timed_out{std::nullopt, true, "", ""};
    EXPECT_EQ(json::to_text(json::to_value(timed_out)), R"({"exitCode":null,"timedOut":true,"stdout":"","stderr":""})");
}

// Already in normal form, with keys in written order, nullable fields spelled out as null and no
// spaces, so a rewrite must return it byte for byte. The refusal rows search it for exact pieces
// such as "keepRuns":5, so changing those values means changing the searches and their lengths
// too.
const std::string settings_text =
    R"({"name":"Nightly","projectId":"p","agentId":"claude","prompt":[{"type":"text","text":"go"}],"config":[],)"
    R"("target":{"type":"newWorktree","baseRef":null},"frequency":{"type":"daily","at":"02:00","weekdays":[]},)"
    R"("newRuns":"read","keepRuns":5,"check":null,"enabled":true,"accountId":null})";

// The second rewrite also shows that an empty accountId stays "" and does not turn into null, and
// that the nested frequency gains its null window.
TEST(ScheduleSettings, RoundTripAndRefusals) {
    EXPECT_EQ(schedule_rewritten<schedule::ScheduleSettings>(settings_text), settings_text);
    // Keys in another order, extra keys, an empty account id, a check.
    EXPECT_EQ(schedule_rewritten<schedule::ScheduleSettings>(
                  R"({"accountId":"","check":{"command":"ls","timeoutSecs":3},"enabled":false,"keepRuns":0,"newRuns":"unread",)"
                  R"("frequency":{"type":"every","minutes":5},"target":{"type":"workspace","workspaceId":"w"},"config":[{"configId":"m","value":"fast"}],)"
                  R"("prompt":[],"agentId":"a","projectId":"p","name":"n","later":{}})"),
              R"({"name":"n","projectId":"p","agentId":"a","prompt":[],"config":[{"configId":"m","value":"fast"}],)"
              R"("target":{"type":"workspace","workspaceId":"w"},"frequency":{"type":"every","minutes":5,"window":null},)"
              R"("newRuns":"unread","keepRuns":0,"check":{"command":"ls","timeoutSecs":3},"enabled":false,"accountId":""})");
    // Removes one key by parsing, erasing the member and writing the rest, so commas stay correct
    // wherever the key stood.
    auto without = [](const std::string& key) {
        auto v = json::parse(settings_text);
        auto& o = v.as_object();
        std::erase_if(o, [&](const json::Member& m) { return m.key == key; });
        return json::to_text(v);
    };
    // Adds a member just before the closing brace by editing the text. Naming a key that is
    // already there therefore yields a real duplicate, which the "Nightly" row relies on.
    auto with = [](const std::string& key, const std::string& value) {
        std::string t = settings_text;
        t.insert(t.size() - 1, ",\"" + key + "\":" + value);
        return t;
    };
    // Missing fields are reported in declaration order: {} names name, and with name present
    // projectId comes next. The replace calls use offsets found in settings_text; they also fit
    // the result of with, because that adds text only at the end. The counts are the lengths of
    // the pieces replaced, such as 12 for "keepRuns":5. An array is taken as the fields by
    // position, so [] fails on its length and not on its type.
    const ScheduleCase refusals[] = {
        {"{}", "missing field `name`"},
        {R"({"name":"n"})", "missing field `projectId`"},
        {without("enabled"), "missing field `enabled`"},
        {without("newRuns"), "missing field `newRuns`"},
        {with("name", "\"Nightly\""), "duplicate field `name`"},
        {with("x", "1").replace(settings_text.find("\"keepRuns\":5"), 12, "\"keepRuns\":-1"), "invalid value: integer `-1`, expected u32"},
        {std::string(settings_text).replace(settings_text.find("\"keepRuns\":5"), 12, "\"keepRuns\":2.0"),
         "invalid type: floating point `2.0`, expected u32"},
        {std::string(settings_text).replace(settings_text.find("\"read\""), 6, "\"Read\""), "unknown variant `Read`, expected `unread` or `read`"},
        {std::string(settings_text).replace(settings_text.find("\"enabled\":true"), 14, "\"enabled\":\"true\""),
         "invalid type: string \"true\", expected a boolean"},
        {std::string(settings_text).replace(settings_text.find("\"config\":[]"), 11, R"("config":[{"configId":"m"}])"),
         "missing field `value`"},
        {std::string(settings_text).replace(settings_text.find("\"config\":[]"), 11, R"("config":[1])"),
         "invalid type: integer `1`, expected struct ScheduleConfigValue"},
        {"[]", "invalid length 0, expected struct ScheduleSettings with 12 elements"},
        {"\"x\"", "invalid type: string \"x\", expected struct ScheduleSettings"},
    };
    for (const auto& c : refusals) EXPECT_EQ(text_message<schedule::ScheduleSettings>(c.input), c.expected) << c.input;
}

// The stored record nests the settings unchanged and adds run state around them.
TEST(Schedule, StoredDocuments) {
    // A schedule that has not run yet: the run, archive and check fields are null, yet each is
    // still written.
    const std::string fresh = R"({"id":"s1","settings":)" + settings_text +
                              R"(,"createdAt":1000,"lastRunAt":null,"nextRunAt":5000,"lastRunSessionId":null,"lastError":null,)"
                              R"("archivedAt":null,"archivedByRun":null,"attachments":[],"lastCheck":null,"checkFailureUnseen":false})";
    EXPECT_EQ(schedule_rewritten<schedule::Schedule>(fresh), fresh);
    // The same record with the run fields filled, which takes the nested attachment and failed
    // check outcome through the round trip too.
    const std::string run = R"({"id":"s1","settings":)" + settings_text +
                            R"(,"createdAt":1000,"lastRunAt":2000,"nextRunAt":null,"lastRunSessionId":"c1","lastError":"no agent",)"
                            R"("archivedAt":3000,"archivedByRun":"c1","attachments":[{"id":"a","name":"n.png","mimeType":"image/png","size":3,"path":"/x","createdAt":1,"videoSize":null}],)"
                            R"("lastCheck":{"at":9,"outcome":{"type":"failed","exitCode":1,"timedOut":false,"stderr":"boom"}},"checkFailureUnseen":true})";
    EXPECT_EQ(schedule_rewritten<schedule::Schedule>(run), run);
    // Without the optional keys, and with one the record does not know.
    EXPECT_EQ(schedule_rewritten<schedule::Schedule>(R"({"unknown":1,"id":"s1","settings":)" + settings_text +
                                            R"(,"createdAt":1000,"attachments":[],"checkFailureUnseen":false})"),
              R"({"id":"s1","settings":)" + settings_text +
                  R"(,"createdAt":1000,"lastRunAt":null,"nextRunAt":null,"lastRunSessionId":null,"lastError":null,)"
                  R"("archivedAt":null,"archivedByRun":null,"attachments":[],"lastCheck":null,"checkFailureUnseen":false})");
    // Fields that can be null may be left out, but settings, attachments and checkFailureUnseen
    // must be present even when empty or false. [1] is read by position, so its 1 lands on the id
    // and is refused as not being a string.
    const ScheduleCase refusals[] = {
        {R"({"id":"s","createdAt":1,"attachments":[],"checkFailureUnseen":false})", "missing field `settings`"},
        {R"({"id":"s","settings":)" + settings_text + R"(,"createdAt":1,"checkFailureUnseen":false})", "missing field `attachments`"},
        {R"({"id":"s","settings":)" + settings_text + R"(,"createdAt":1,"attachments":[]})", "missing field `checkFailureUnseen`"},
        {R"({"id":"s","settings":)" + settings_text + R"(,"createdAt":1.5,"attachments":[],"checkFailureUnseen":false})",
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"id":"s","settings":)" + settings_text + R"(,"createdAt":true,"attachments":[],"checkFailureUnseen":false})",
         "invalid type: boolean `true`, expected i64"},
        {"[1]", "invalid type: integer `1`, expected a string"},
        {"false", "invalid type: boolean `false`, expected struct Schedule"},
    };
    for (const auto& c : refusals) EXPECT_EQ(text_message<schedule::Schedule>(c.input), c.expected) << c.input;
    // A stored document tells where reading stopped.
    try {
        // The object also lacks settings, yet the error expected is about the stray x, so the text
        // as a whole is checked before missing fields are reported. The object takes 24 characters
        // and the space is column 25, which puts the x at column 26, counting from 1.
        json::from_text<schedule::Schedule>(R"({"id":"s","createdAt":1} x)");
        // Without this line the test would pass silently if the text were accepted.
        ADD_FAILURE() << "read";
    } catch (const json::Error& e) {
        EXPECT_EQ(std::string(e.what()), "trailing characters at line 1 column 26");
    }
}

} } // namespace
