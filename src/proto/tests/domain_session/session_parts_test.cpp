/*
 * Pins how the small records of a chat session are read from JSON and written back, and the exact
 * wording of each refusal. Most tests feed tables of input and expected result to check_parts,
 * which runs read_part for the record type under test, so accepted and refused inputs sit side by
 * side. Command lists, usage reports, token labels and equality go through other functions and are
 * checked directly. The tests share no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "mg_proto/domain/alarms.hpp"
#include "mg_proto/domain/modes.hpp"
#include "mg_proto/domain/usage.hpp"
#include "read_helpers.hpp"

namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace domain = mg_proto::domain;
using namespace read_helpers;

// A row that expects a refusal also fails when the read succeeds, because the written JSON then
// lands in the same column as the message.
struct PartCase {
    std::string text;
    std::string result; // the written form, or the refusal
};

// Reads from text; gives the compact form written back, or the refusal without position.
template <class T>
std::string read_part(std::string_view text) {
    try {
        return json::to_text(json::from_text<T>(text));
    } catch (const json::Error& e) {
        // message() carries no line and column, so rows need no column counting;
        // CommandListDocument uses what() where the position matters.
        return e.message();
    }
}

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed input
// text tells which row failed.
template <class T>
void check_parts(const std::vector<PartCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(read_part<T>(c.text), c.result) << c.text;
}

TEST(Modes, AgentModeAndCommands) {
    // Unknown keys are skipped along with whatever is nested in them, so description vanishes on
    // the way out. A record may also come as an array of its values in field order.
    check_parts<domain::AgentMode>({
        {R"({"id":"plan","name":"Plan","description":{"x":[1]}})", R"({"id":"plan","name":"Plan"})"},
        {R"(["a","A"])", R"({"id":"a","name":"A"})"},
        {R"(["a"])", "invalid length 1, expected struct AgentMode with 2 elements"},
        {R"({"name":"A"})", "missing field `id`"},
        {R"(7)", "invalid type: integer `7`, expected struct AgentMode"},
    });
    // A missing hint key reads as null, but the array form still needs its third place: two values
    // are refused and an explicit null is accepted. A repeated key is refused instead of the last
    // one winning.
    check_parts<domain::AvailableCommand>({
        {R"({"name":"review","description":""})", R"({"name":"review","description":"","hint":null})"},
        {R"({"name":"review"})", "missing field `description`"},
        {R"(["review","d",null])", R"({"name":"review","description":"d","hint":null})"},
        {R"(["review","d"])", "invalid length 2, expected struct AvailableCommand with 3 elements"},
        {R"({"name":"a","name":"b","description":""})", "duplicate field `name`"},
    });
}

TEST(Modes, ConfigOptions) {
    // currentValue is not checked against the options, so "nowhere" is kept. Keys match by exact
    // case: currentvalue counts as unknown. In the array form category and options may be missing,
    // unlike hint above, so ["o","O"] passes over the absent category at index 2 and stops at
    // currentValue, index 3, which gives "invalid length 3".
    check_parts<domain::ConfigOption>({
        {R"({"id":"o","name":"O","currentValue":"x"})",
         R"({"id":"o","name":"O","category":null,"currentValue":"x","options":[]})"},
        {R"({"id":"o","name":"O","category":null,"currentValue":"nowhere","options":[{"value":"a","name":"A"}]})",
         R"({"id":"o","name":"O","category":null,"currentValue":"nowhere","options":[{"value":"a","name":"A","description":null}]})"},
        {R"({"id":"o","name":"O","currentValue":true})", "invalid type: boolean `true`, expected a string"},
        {R"({"id":"o","name":"O","currentValue":3})", "invalid type: integer `3`, expected a string"},
        {R"({"id":"o","name":"O","currentValue":null})", "invalid type: null, expected a string"},
        {R"({"id":"o","name":"O","currentValue":"x","options":null})", "invalid type: null, expected a sequence"},
        {R"({"id":"o","name":"O","currentValue":"x","options":[{"name":"A"}]})", "missing field `value`"},
        {R"({"name":"O"})", "missing field `id`"},
        {R"({"id":"o","name":"O","currentvalue":"x"})", "missing field `currentValue`"},
        {R"({"id":"o","name":"O","currentvalue":"x","currentValue":"y"})",
         R"({"id":"o","name":"O","category":null,"currentValue":"y","options":[]})"},
        {R"(["o","O"])", "invalid length 3, expected struct ConfigOption with 5 elements"},
        {R"(["o","O",null])", "invalid length 3, expected struct ConfigOption with 5 elements"},
        {R"(["o","O",null,"x"])", R"({"id":"o","name":"O","category":null,"currentValue":"x","options":[]})"},
        {R"(["o","O","model","x",[["a","A"]]])",
         R"({"id":"o","name":"O","category":"model","currentValue":"x","options":[{"value":"a","name":"A","description":null}]})"},
    });
    // Here the last optional place may be missing from the array, which is what lets the nested
    // ["a","A"] above read as an option.
    check_parts<domain::ConfigOptionValue>({
        {R"(["a","A"])", R"({"value":"a","name":"A","description":null})"},
        {R"(["a"])", "invalid length 1, expected struct ConfigOptionValue with 3 elements"},
    });
}

TEST(Modes, CommandListDocument) {
    // These messages include the position. In "[] x" the stray x is the fourth character. In the
    // last row a missing field is known only when the object closes, and that brace is character
    // 13.
    struct Doc {
        std::string text;
        std::string result;
    } cases[] = {
        {"[]", "ok"},
        {"[]\n", "ok"},
        {"[] x", "trailing characters at line 1 column 4"},
        {R"([{"name":"a"}])", "missing field `description` at line 1 column 13"},
    };
    for (const auto& c : cases) {
        std::string got = "ok";
        try {
            domain::read_command_list(c.text);
        } catch (const json::Error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.result) << c.text;
    }
    // One command without a hint and one with an empty description, so that null and empty text
    // are seen to stay distinct through writing and reading.
    std::vector<domain::AvailableCommand> two{{"a", "x", std::nullopt}, {"b", "", "file"}};
    const std::string doc = domain::write_command_list(two);
    EXPECT_EQ(doc, R"([{"name":"a","description":"x","hint":null},{"name":"b","description":"","hint":"file"}])");
    EXPECT_EQ(domain::read_command_list(doc), two);
    EXPECT_EQ(domain::write_command_list({}), "[]");
}

TEST(Usage, Records) {
    // used may exceed size, as 300 against 2 shows. A whole cost comes back as 2.0 because the
    // field is floating point. -1 is an integer out of range, hence "invalid value", while 1.5 is
    // the wrong kind, hence "invalid type". A second model key is refused even though the first
    // was null. In the array form the last two places may be missing, but a fifth value is left
    // over as trailing characters.
    check_parts<domain::SessionUsage>({
        {R"({"used":1,"size":2})", R"({"used":1,"size":2,"costUsd":null,"model":null})"},
        {R"({"used":300,"size":2,"costUsd":2})", R"({"used":300,"size":2,"costUsd":2.0,"model":null})"},
        {"{}", "missing field `used`"},
        {R"({"used":1})", "missing field `size`"},
        {R"({"size":1})", "missing field `used`"},
        {R"({"used":18446744073709551615,"size":0})",
         R"({"used":18446744073709551615,"size":0,"costUsd":null,"model":null})"},
        {R"({"used":-1,"size":0})", "invalid value: integer `-1`, expected u64"},
        {R"({"used":1.5,"size":0})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"used":"1","size":0})", "invalid type: string \"1\", expected u64"},
        {R"({"used":1,"size":0,"costUsd":"1"})", "invalid type: string \"1\", expected f64"},
        {R"({"used":1,"size":0,"model":null,"model":"m"})", "duplicate field `model`"},
        {R"({"used":1,"size":0,"other":[{}]})", R"({"used":1,"size":0,"costUsd":null,"model":null})"},
        {"[100,200000]", R"({"used":100,"size":200000,"costUsd":null,"model":null})"},
        {"[100]", "invalid length 1, expected struct SessionUsage with 4 elements"},
        {"[1,2,null,null,5]", "trailing characters"},
    });
    check_parts<domain::RunningSubagent>({
        {R"({"id":"a","title":""})", R"({"id":"a","title":""})"},
        {R"({"id":"a"})", "missing field `title`"},
        {R"(["a"])", "invalid length 1, expected struct RunningSubagent with 2 elements"},
    });
    // Expected text for two rows below: the object that leaves out its optional keys and the full
    // array must both come out like this, with the nulls spelled out.
    const std::string task = R"({"id":"t","name":"n","taskType":"","description":"d","toolCallId":null,)"
                             R"("outputFilePath":null,"startedAt":-3,"expiresAt":null})";
    // The object may omit expiresAt, the array may not: seven values are refused and eight pass. A
    // time written as 1.0 is refused although it is whole.
    check_parts<domain::BackgroundTask>({
        {R"({"id":"t","name":"n","taskType":"","description":"d","startedAt":-3})", task},
        {R"(["t","n","","d",null,null,-3])", "invalid length 7, expected struct BackgroundTask with 8 elements"},
        {R"(["t","n","","d",null,null,-3,null])", task},
        {R"({"id":"t","name":"n","taskType":"","description":"d","startedAt":1.0})",
         "invalid type: floating point `1.0`, expected i64"},
        {R"({"id":"t","name":"n","taskType":"","startedAt":1})", "missing field `description`"},
    });
}

TEST(Usage, TokensLabel) {
    // Thousands are cut off, not rounded: 1999 gives 1k. The largest value guards against rounding
    // by adding first, which would wrap around to a small number.
    struct {
        std::uint64_t tokens;
        const char* label;
    } cases[] = {{0, "0k tokens"},       {999, "0k tokens"},       {1000, "1k tokens"},
                 {1999, "1k tokens"},    {20000, "20k tokens"},    {800000, "800k tokens"},
                 {std::numeric_limits<std::uint64_t>::max(), "18446744073709551k tokens"}};
    for (const auto& c : cases) EXPECT_EQ(domain::tokens_label(c.tokens), c.label) << c.tokens;
}

TEST(Usage, ReportsKeepOnlyTheCostTheyDoNotCarry) {
    // Both cost and model are set so that the rows can show the difference: 1.5 survives a report
    // without a usable cost, while "opus" is gone even when the report names no model.
    const domain::SessionUsage before{500, 200000, 1.5, "opus"};
    // Reports are read leniently, unlike the stored record above: a missing, negative, fractional
    // or text count becomes 0 instead of a refusal. A numeric cost.amount replaces the old cost,
    // and the model comes from the _meta entry.
    struct {
        const char* report;
        std::string after;
    } cases[] = {
        {R"({"used":700,"size":100000})", R"({"used":700,"size":100000,"costUsd":1.5,"model":null})"},
        {R"({"size":100000})", R"({"used":0,"size":100000,"costUsd":1.5,"model":null})"},
        {R"({"used":700})", R"({"used":700,"size":0,"costUsd":1.5,"model":null})"},
        {R"({"used":-1,"size":1.5})", R"({"used":0,"size":0,"costUsd":1.5,"model":null})"},
        {R"({"used":"7","size":null,"cost":{"amount":2}})", R"({"used":0,"size":0,"costUsd":2.0,"model":null})"},
        {R"({"used":1,"size":2,"cost":{"amount":"x"},"_meta":{"_claude/model":"sonnet"}})",
         R"({"used":1,"size":2,"costUsd":1.5,"model":"sonnet"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::to_text(domain::apply_usage_report(before, json::parse(c.report))), c.after) << c.report;
    // With no earlier usage there is no cost to carry over, so it stays null.
    EXPECT_EQ(json::to_text(domain::apply_usage_report(std::nullopt, json::parse(R"({"used":"x"})"))),
              R"({"used":0,"size":0,"costUsd":null,"model":null})");
}

TEST(Alarms, Records) {
    const std::string wakeup = R"({"id":"wakeup","kind":"wakeup","prompt":"","cron":null,"schedule":null,)"
                               R"("recurring":false,"durable":false,"nextFireAt":-10,"expiresAt":null,)"
                               R"("heldByAgent":true,"cancelling":false})";
    // Serves as its own input and also as the expected result of the array row.
    const std::string cron = R"({"id":"c1","kind":"cron","prompt":"p","cron":"0 9 * * 1","schedule":"Mondays",)"
                             R"("recurring":true,"durable":true,"nextFireAt":1,"expiresAt":0,)"
                             R"("heldByAgent":false,"cancelling":true})";
    // kind may be a plain string or a one-key object such as {"cron":null}. A bad kind is refused
    // as soon as it is met, before the missing prompt is noticed. The array form needs all eleven
    // places, so ten values are refused even though the absent one is a flag at the very end.
    check_parts<domain::AgentAlarm>({
        {R"({"id":"wakeup","kind":"wakeup","prompt":"","recurring":false,"durable":false,"nextFireAt":-10,)"
         R"("heldByAgent":true,"cancelling":false,"extra":{"a":{"b":[]}}})",
         wakeup},
        {cron, cron},
        {R"({"id":"wakeup","kind":"wakeup","prompt":"","recurring":false,"durable":false,"nextFireAt":-10,)"
         R"("expiresAt":null,"cancelling":false})",
         "missing field `heldByAgent`"},
        {R"(["c1",{"cron":null},"p","0 9 * * 1","Mondays",true,true,1,0,false,true])", cron},
        {R"(["c1","cron","p",null,null,true,true,1,0,false])",
         "invalid length 10, expected struct AgentAlarm with 11 elements"},
        {R"({"id":"x","kind":"Cron"})", "unknown variant `Cron`, expected `wakeup` or `cron`"},
        {R"({"id":"x","kind":1})", "expected value"},
        {R"({"id":"x","kind":"cron","prompt":"","recurring":false,"durable":false,)"
         R"("nextFireAt":9223372036854775808,"heldByAgent":true,"cancelling":false})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"[]", "invalid length 0, expected struct AgentAlarm with 11 elements"},
        {"false", "invalid type: boolean `false`, expected struct AgentAlarm"},
    });
    // The readers differ on a variant holding an empty map: buffered content takes it, a parsed
    // value refuses it.
    EXPECT_EQ(content_error<domain::AlarmKind>(R"({"cron":{}})"), "ok");
    EXPECT_EQ(value_error<domain::AlarmKind>(R"({"cron":{}})"), "invalid type: map, expected unit");
    EXPECT_EQ(value_error<domain::AlarmKind>("1"), "invalid type: integer `1`, expected string or map");
    EXPECT_EQ(content_error<domain::AlarmKind>("0"), "invalid type: integer `0`, expected string or map");
    EXPECT_EQ(value_error<domain::AlarmKind>("{}"), "invalid value: map, expected map with a single key");

    // Keys may arrive in either order but are written with resetsAt first, which is also their
    // order in the array form.
    check_parts<domain::LimitRetry>({
        {R"({"enabled":true,"resetsAt":-5})", R"({"resetsAt":-5,"enabled":true})"},
        {R"({"resetsAt":1})", "missing field `enabled`"},
        {R"({"enabled":true})", "missing field `resetsAt`"},
        {"[1]", "invalid length 1, expected struct LimitRetry with 2 elements"},
        {"[1,true]", R"({"resetsAt":1,"enabled":true})"},
    });
}

TEST(Alarms, Equality) {
    // schedule is left out here so that it starts absent, which the first comparison relies on.
    auto a = json::from_text<domain::AgentAlarm>(
        R"({"id":"c1","kind":"cron","prompt":"p","recurring":true,"durable":false,"nextFireAt":1,"heldByAgent":true,"cancelling":false})");
    auto b = a;
    b.schedule = "";
    EXPECT_NE(a, b); // absent against empty text
    auto c = a;
    // Differs from a in the id alone, so the list checks below prove that order and length count.
    c.id = "c2";
    using List = std::vector<domain::AgentAlarm>;
    EXPECT_EQ((List{a, c}), (List{a, c}));
    EXPECT_NE((List{a, c}), (List{c, a}));
    EXPECT_NE((List{a}), (List{a, a}));
    EXPECT_EQ(json::to_text(List{}), "[]");
}

} } // namespace
