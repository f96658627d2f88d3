/*
 * Checks the whole AgentSession record: its object and array forms, the defaults for absent keys,
 * the wording of refusals, and the rules applied when a session is created or updated. Most JSON
 * tests start from two shared constants, the fourteen required keys and the full minimal document,
 * and vary one thing at a time. The same input is often sent through text, a parsed value and
 * buffered content, because these readers agree on results but not always on messages. The update
 * tests build sessions in memory and pass a before and after pair to finish_update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mg_proto/domain/session.hpp"
#include "read_helpers.hpp"

namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace domain = mg_proto::domain;
using domain::AgentActivity;
using domain::AgentSession;
using namespace read_helpers;

// The fourteen required keys.
const std::string required_keys =
    R"("id":"s1","agentId":"claude","title":"New chat","activity":"idle","modes":[],"unread":false,)"
    R"("lastActivityAt":1,"createdAt":1,"archived":false,"retired":false,"turnStopped":false,"sleeping":false,)"
    R"("alarms":[],"orchestrator":false)";

// What a session with just the required keys looks like once written. ArrayForm takes its values
// by position, so the key order here must match the order in which the record is written.
const std::string minimal_written =
    R"({"id":"s1","workspaceId":null,"agentId":"claude","acpSessionId":null,"title":"New chat","activity":"idle",)"
    R"("modeId":null,"modes":[],"configOptions":[],"usage":null,"queuedPrompts":[],"runningSubagents":[],)"
    R"("backgroundTasks":[],"pendingFork":null,"draft":null,"turnStartedAt":null,"friend":null,"unread":false,)"
    R"("lastActivityAt":1,"createdAt":1,"scheduleId":null,"archived":false,"retired":false,"interruptedAt":null,)"
    R"("turnStopped":false,"sleeping":false,"alarms":[],"accountId":null,"limitRetry":null,"orchestrator":false})";

// The extra members follow the required ones, so repeating a required key produces a duplicate.
// extra must not be empty, or the comma before it would be left dangling.
std::string with(std::string_view extra) { return "{" + required_keys + "," + std::string(extra) + "}"; }

TEST(AgentSession, RequiredKeysOnlyReadWithDefaultsAndWriteAllThirty) {
    auto s = json::from_text<AgentSession>("{" + required_keys + "}");
    // Twelve optional fields here and four lists below make up the sixteen keys that may be
    // absent; with the fourteen required ones that gives thirty.
    EXPECT_FALSE(s.workspaceId || s.acpSessionId || s.modeId || s.usage || s.pendingFork || s.draft ||
                 s.turnStartedAt || s.friend_ || s.scheduleId || s.interruptedAt || s.accountId || s.limitRetry);
    EXPECT_TRUE(s.configOptions.empty() && s.queuedPrompts.empty() && s.runningSubagents.empty() &&
                s.backgroundTasks.empty());
    EXPECT_EQ(json::to_text(s), minimal_written);
    // Writing straight to text and writing through a parsed value must agree, and both ways back
    // must give an equal session.
    EXPECT_EQ(json::to_text(json::to_value(s)), minimal_written);
    EXPECT_EQ(json::from_value<AgentSession>(json::to_value(s)), s);
    EXPECT_EQ(json::from_content<AgentSession>(json::parse(minimal_written)), s);
}

TEST(AgentSession, FullRecordRoundTripsInTableOrder) {
    // Keys out of order and an unknown key on the way in; table order on the way out.
    const std::string full =
        R"({"id":"s2","workspaceId":"w1","agentId":"codex","acpSessionId":"acp-9","title":"Fix the build",)"
        R"("activity":"needsInput","modeId":"plan","modes":[{"id":"plan","name":"Plan"}],)"
        R"("configOptions":[{"id":"_acpModel","name":"Model","category":"model","currentValue":"m1",)"
        R"("options":[{"value":"m1","name":"M1","description":null}]}],)"
        R"("usage":{"used":100,"size":200000,"costUsd":0.42,"model":"opus"},)"
        R"("queuedPrompts":[{"id":"q1","content":[{"type":"text","text":"next"}]}],)"
        R"("runningSubagents":[{"id":"sub1","title":""}],)"
        R"("backgroundTasks":[{"id":"t1","name":"n","taskType":"bash","description":"d","toolCallId":null,)"
        R"("outputFilePath":"/tmp/o","startedAt":-5,"expiresAt":null}],)"
        R"("pendingFork":{"sourceSessionId":"s0","sourceTitle":"Old","messages":[]},)"
        R"("draft":{"text":"hi","attachments":[],"replies":[],"author":"mgd"},"turnStartedAt":-7,)"
        R"("friend":{"handle":"ann","level":"read","pendingPrompts":[]},"unread":true,)"
        R"("lastActivityAt":1700000000000,"createdAt":1699999999999,"scheduleId":"sch1","archived":true,)"
        R"("retired":true,"interruptedAt":5,"turnStopped":true,"sleeping":true,)"
        R"("alarms":[{"id":"wakeup","kind":"wakeup","prompt":"","cron":null,"schedule":null,"recurring":false,)"
        R"("durable":false,"nextFireAt":10,"expiresAt":null,"heldByAgent":true,"cancelling":false}],)"
        R"("accountId":"acc","limitRetry":{"resetsAt":-1,"enabled":true},"orchestrator":true})";
    // Every optional field and list is filled in, so a field dropped or swapped by the reader or
    // writer shows up as a text difference.
    auto s = json::from_text<AgentSession>(full);
    EXPECT_EQ(s.activity, AgentActivity::NeedsInput);
    EXPECT_EQ(json::to_text(s), full);
    EXPECT_EQ(json::to_text(json::to_value(s)), full);

    // Only the top-level members are reversed; nested objects keep their order. The unknown key is
    // added after the reversal, so it comes last, and it holds nested values that must be skipped
    // whole.
    json::Value shuffled = json::parse(full);
    auto& members = shuffled.as_object();
    std::reverse(members.begin(), members.end());
    members.emplace_back("later", json::Value::array({json::Value::object({{"x", nullptr}})}));
    EXPECT_EQ(json::to_text(json::from_value<AgentSession>(shuffled)), full);
}

TEST(AgentSession, Refusals) {
    // Missing keys are reported in table order, and an optional one in between is passed over:
    // with just an id the next name is agentId, not workspaceId. An optional field accepts null,
    // whereas a list that may be left out still refuses it. 1e3 counts as floating point even
    // though its value is whole. The lowest 64-bit integer fits, while one past the highest does
    // not. Refusals from nested records surface without a path, as with `size`.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"{}", "missing field `id`"},
        {R"({"id":"s1"})", "missing field `agentId`"},
        {with(R"("workspaceId":null)"), "ok"},
        {with(R"("configOptions":null)"), "invalid type: null, expected a sequence"},
        {with(R"("queuedPrompts":null)"), "invalid type: null, expected a sequence"},
        {with(R"("runningSubagents":null)"), "invalid type: null, expected a sequence"},
        {with(R"("backgroundTasks":null)"), "invalid type: null, expected a sequence"},
        {with(R"("usage":null,"pendingFork":null,"draft":null)"), "ok"},
        {with(R"("modes":[])"), "duplicate field `modes`"},
        {with(R"("unknown":{"deep":[1,{"a":null}]})"), "ok"},
        {with(R"("turnStartedAt":1.0)"), "invalid type: floating point `1.0`, expected i64"},
        {with(R"("turnStartedAt":1e3)"), "invalid type: floating point `1000.0`, expected i64"},
        {with(R"("interruptedAt":9223372036854775808)"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {with(R"("turnStartedAt":-9223372036854775808)"), "ok"},
        {with(R"("usage":{"used":1})"), "missing field `size`"},
        {with(R"("queuedPrompts":[{"id":"q","content":[{"type":"text","text":"a"},{"type":"video"}]}])"),
         "unknown variant `video`, expected one of `text`, `image`, `file`, `fork`, `panelEvent`, `friendMention`"},
        {R"("s1")", "invalid type: string \"s1\", expected struct AgentSession"},
        {"null", "invalid type: null, expected struct AgentSession"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_message<AgentSession>(c.text), c.message) << c.text;

    // Each required key, left out of the minimal document, is the one named.
    const char* required[] = {"id",       "agentId",  "title",       "activity", "modes",
                              "unread",   "lastActivityAt", "createdAt", "archived", "retired",
                              "turnStopped", "sleeping", "alarms",      "orchestrator"};
    // The document is parsed afresh for each key, so exactly one is missing at a time and the
    // message can name no other.
    for (const char* key : required) {
        json::Value doc = json::parse("{" + required_keys + "}");
        auto& m = doc.as_object();
        std::erase_if(m, [&](const json::Member& x) { return x.key == key; });
        EXPECT_EQ(value_error<AgentSession>(json::to_text(doc)), "missing field `" + std::string(key) + "`");
    }
    // A null for a required key is refused, never read as absent.
    EXPECT_EQ(text_message<AgentSession>(
                  R"({"id":"s1","agentId":"claude","title":"t","activity":"idle","modes":null})"),
              "invalid type: null, expected a sequence");
}

TEST(AgentSession, ActivityStrings) {
    // Names match by exact case. A one-key object with null stands for the plain name, but an
    // empty map in place of null is refused when read from text.
    struct Case {
        const char* activity;
        const char* message;
    } cases[] = {
        {R"("idle")", "ok"},
        {R"("working")", "ok"},
        {R"("needsInput")", "ok"},
        {R"("monitoring")", "ok"},
        {R"("error")", "ok"},
        {R"({"monitoring":null})", "ok"},
        {R"("needsinput")",
         "unknown variant `needsinput`, expected one of `idle`, `working`, `needsInput`, `monitoring`, `error`"},
        {R"("Working")",
         "unknown variant `Working`, expected one of `idle`, `working`, `needsInput`, `monitoring`, `error`"},
        {"1", "expected value"},
        {"null", "expected value"},
        {R"({"idle":{}})", "invalid type: map, expected unit"},
    };
    for (const auto& c : cases) {
        std::string doc = "{" + required_keys + "}";
        // Six is the length of "idle" with its quotes. Replacing the quotes too lets a row put in
        // a number, null or object instead of a string.
        doc.replace(doc.find(R"("idle")"), 6, c.activity);
        EXPECT_EQ(text_message<AgentSession>(doc), c.message) << c.activity;
    }
    // Parsed values and buffered content never take a number either.
    EXPECT_EQ(value_error<AgentActivity>("1"), "invalid type: integer `1`, expected string or map");
    EXPECT_EQ(content_error<AgentActivity>("1"), "invalid type: integer `1`, expected string or map");
    // The same input gets opposite answers: buffered content accepts an empty map as the variant's
    // payload, a parsed value does not.
    EXPECT_EQ(content_error<AgentActivity>(R"({"working":{}})"), "ok");
    EXPECT_EQ(value_error<AgentActivity>(R"({"working":{}})"), "invalid type: map, expected unit");
    // Covers the five names listed in the refusals above; the bound has to grow with the enum, or
    // a new value goes unchecked.
    for (int i = 0; i < 5; ++i) {
        auto a = static_cast<AgentActivity>(i);
        EXPECT_EQ(json::from_text<AgentActivity>(json::to_text(a)), a);
    }
}

TEST(AgentSession, ArrayForm) {
    auto s = json::from_text<AgentSession>(minimal_written);
    const json::Value parsed = json::parse(minimal_written);
    json::Array values;
    for (const auto& m : parsed.as_object()) values.push_back(m.value);
    // Has to stop the test on failure: the prefixes below reach up to thirty values and would run
    // past the end of a shorter array.
    ASSERT_EQ(values.size(), 30u);
    EXPECT_EQ(json::from_value<AgentSession>(json::Value(values)), s);

    // The reported length is the index of the first place that cannot be left out, not always the
    // length given. With 8 values the read passes over configOptions (8) through draft (14) and
    // stops at turnStartedAt (15), hence 15. turnStartedAt and friend may be absent as keys, yet
    // not in an array, so 16 values stop at friend. With 5 the stop is activity, and with 29 it is
    // orchestrator.
    struct Case {
        std::size_t length;
        std::string message;
    } cases[] = {
        {0, "invalid length 0, expected struct AgentSession with 30 elements"},
        {5, "invalid length 5, expected struct AgentSession with 30 elements"},
        {7, "invalid length 7, expected struct AgentSession with 30 elements"},
        {8, "invalid length 15, expected struct AgentSession with 30 elements"},
        {10, "invalid length 15, expected struct AgentSession with 30 elements"},
        {15, "invalid length 15, expected struct AgentSession with 30 elements"},
        {16, "invalid length 16, expected struct AgentSession with 30 elements"},
        {29, "invalid length 29, expected struct AgentSession with 30 elements"},
        {30, "ok"},
    };
    for (const auto& c : cases) {
        json::Array prefix(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(c.length));
        EXPECT_EQ(text_message<AgentSession>(json::to_text(json::Value(prefix))), c.message) << c.length;
    }
    // One value too many is noticed differently by each reader: text finds something other than
    // the closing bracket after the thirtieth value, while the other two know the full count of
    // 31.
    json::Array longer = values;
    longer.push_back(json::Value(1));
    const std::string longer_text = json::to_text(json::Value(longer));
    EXPECT_EQ(text_message<AgentSession>(longer_text), "trailing characters");
    EXPECT_EQ(value_error<AgentSession>(longer_text), "invalid length 31, expected fewer elements in array");
    EXPECT_EQ(content_error<AgentSession>(longer_text), "invalid length 31, expected 30 elements in sequence");
}

TEST(AgentSession, StoreDocumentsAndLists) {
    const std::string doc = "{" + required_keys + "}";
    EXPECT_EQ(text_message<AgentSession>(" \n" + doc + "\t\r\n"), "ok");
    EXPECT_EQ(text_error<AgentSession>(doc + doc), 
              "trailing characters at line 1 column " + std::to_string(doc.size() + 1));
    EXPECT_EQ(text_message<AgentSession>(doc + " x"), "trailing characters");
    // One refused chat refuses the whole list.
    EXPECT_EQ(value_error<std::vector<AgentSession>>("[" + doc + "," + doc + "]"), "ok");
    EXPECT_EQ(value_error<std::vector<AgentSession>>("[" + doc + R"(,{"id":"s2"}])"), "missing field `agentId`");
}

TEST(AgentSession, NewChat) {
    // The arguments are id, agent, workspace, account and time. The one time, 42, fills both
    // createdAt and lastActivityAt.
    auto s = domain::new_session("id7", "claude", "w1", "acc", 42);
    EXPECT_EQ(s.title, "New chat");
    EXPECT_EQ(s.activity, AgentActivity::Idle);
    EXPECT_EQ(s.createdAt, 42);
    EXPECT_EQ(s.lastActivityAt, 42);
    EXPECT_EQ(s.workspaceId, "w1");
    EXPECT_EQ(s.accountId, "acc");
    EXPECT_FALSE(s.unread || s.archived || s.retired || s.turnStopped || s.sleeping || s.orchestrator);
    EXPECT_FALSE(domain::is_busy(s));
}

TEST(AgentSession, UpdateRules) {
    using A = AgentActivity;
    // A turn starts when the activity moves to Working or NeedsInput from one of the other three.
    // Switching between those two continues the same turn, and Idle to Monitoring starts none.
    struct Case {
        A before;
        A after;
        bool turn_starts;
    } activities[] = {
        {A::Idle, A::Working, true},        {A::Idle, A::NeedsInput, true},   {A::Monitoring, A::Working, true},
        {A::Error, A::NeedsInput, true},    {A::Working, A::NeedsInput, false}, {A::NeedsInput, A::Working, false},
        {A::Idle, A::Idle, false},          {A::Working, A::Idle, false},     {A::Idle, A::Monitoring, false},
    };
    for (const auto& c : activities) {
        auto before = domain::new_session("s", "claude", std::nullopt, std::nullopt, 1);
        before.activity = c.before;
        // Marker values that make both outcomes visible: a new turn turns 3 into 99 and clears
        // turnStopped, otherwise both must survive untouched.
        before.turnStartedAt = 3;
        before.turnStopped = true;
        // finish_update compares the two sessions and changes after in place, so after must begin
        // as a copy in which just the activity differs.
        auto after = before;
        after.activity = c.after;
        domain::finish_update(before, after, 99);
        // Moves to the given time in every row, including the one where the activity stays Idle.
        EXPECT_EQ(after.lastActivityAt, 99);
        EXPECT_EQ(after.turnStartedAt, c.turn_starts ? 99 : 3) << static_cast<int>(c.before) << static_cast<int>(c.after);
        EXPECT_EQ(after.turnStopped, !c.turn_starts);
    }

    // Becoming busy takes a chat out of the archive; staying busy or idle leaves it.
    auto archived = domain::new_session("s", "claude", std::nullopt, std::nullopt, 1);
    archived.archived = archived.retired = true;
    auto queued = archived;
    // A waiting prompt is enough to count as busy while the activity is still Idle. Both flags are
    // cleared together.
    queued.queuedPrompts.push_back({"q1", {}});
    domain::finish_update(archived, queued, 2);
    EXPECT_FALSE(queued.archived || queued.retired);

    // A rename is an update that leaves the chat idle, so it must not bring it back from the
    // archive.
    auto still_idle = archived;
    still_idle.title = "renamed";
    domain::finish_update(archived, still_idle, 2);
    EXPECT_TRUE(still_idle.archived && still_idle.retired);

    // Archived and busy at once is set up by hand. The background task already makes it busy, so
    // adding a subagent is no change from idle to busy and the flags stay. Clearing them whenever
    // the result is busy would fail here.
    auto busy = archived;
    busy.backgroundTasks.push_back({});
    auto busier = busy;
    busier.runningSubagents.push_back({"x", ""});
    domain::finish_update(busy, busier, 2);
    EXPECT_TRUE(busier.archived && busier.retired);
}

} } // namespace
