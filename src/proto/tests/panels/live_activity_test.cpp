/*
 * Checks the JSON forms of the live activity types and of inbox messages: which inputs are read,
 * the exact text written back and the wording of refusals. Accepted inputs go through `rewritten`,
 * while refused ones sit in tables of `Case` rows whose text goes to `content_error`. Expected
 * strings are compared character by character, so key order, nulls and number formats are part of
 * what is tested. The constants `entry`, `glance` and `state` serve the state tests, and a test
 * that needs a variant edits a copy.
 */
#include <gtest/gtest.h>

#include <string>

#include "mg_proto/inbox/message.hpp"
#include "mg_proto/json.hpp"
#include "../support/cases.hpp"
#include "mg_proto/live_activity/push.hpp"
#include "mg_proto/live_activity/registration.hpp"
#include "mg_proto/live_activity/state.hpp"

namespace json = mg_proto::json;
namespace la = mg_proto::live_activity;
using mg_proto::inbox::InboxMessage;

namespace { namespace MG_UNITY_ID {

using mg_proto::testing::content_error;

// Returns the text written for `input`, checking on the way that two ways of writing agree and
// that the text, parsed and read with `from_content`, gives an equal value. T therefore needs
// operator==. A mismatch is recorded by EXPECT and the text is still returned, so the caller's own
// comparison runs too.
template <class T>
std::string rewritten(std::string_view input) {
    auto v = json::from_text<T>(input);
    std::string text = json::to_text(v);
    EXPECT_EQ(json::to_text(json::to_value(v)), text) << input;
    EXPECT_EQ(json::from_content<T>(json::parse(text)), v) << input;
    return text;
}

struct Case {
    std::string input;
    std::string expected;
};

// Holds its keys in written order, nulls included, so it must come back unchanged and can be
// embedded in `state`.
const std::string entry =
    R"({"workspaceId":null,"projectId":null,"sessionId":"c","workspace":"Chats","chat":"Fix","project":"","state":"working","since":1700000000000,"place":"chats"})";
const std::string glance = R"({"panelId":"a","title":"Build","symbol":null,"status":"green","progress":null,"items":[]})";
// Must stay below `entry` and `glance`: globals in one source file are initialised in the order
// they are defined.
const std::string state = R"({"running":3,"failed":1,"monitoring":0,"review":0,"merged":0,"removed":2,"entries":[)" + entry +
                          "," + entry + R"(],"glances":[)" + glance + "]}";

TEST(LiveActivityState, RoundTripsAndRefusals) {
    EXPECT_EQ(rewritten<la::LiveActivityState>(state), state);
    // `symbol` and `progress` may be left out and come back as null. The entry below also lacks
    // `workspaceId` and `projectId` and has `sessionId` last, yet is written in the fixed key
    // order.
    EXPECT_EQ(rewritten<la::LiveActivityGlance>(R"({"panelId":"a","title":"Build","status":"green","items":[]})"), glance);
    EXPECT_EQ(rewritten<la::LiveActivityEntry>(
                  R"({"workspace":"Chats","chat":"Fix","project":"","state":"working","since":1700000000000,"place":"chats","sessionId":"c"})"),
              entry);
    // The counters are u32, so 4294967296, one past the largest value, is refused like -1. The
    // repeated `running` is what gets reported, although that input also lacks required keys.
    const Case refusals[] = {
        {R"({"running":0,"failed":0,"monitoring":0,"review":0,"merged":0,"removed":0,"entries":[]})", "missing field `glances`"},
        {R"({"running":0,"failed":0,"monitoring":0,"review":0,"merged":0,"removed":0,"glances":[]})", "missing field `entries`"},
        {R"({"running":-1,"failed":0,"monitoring":0,"review":0,"merged":0,"removed":0,"entries":[],"glances":[]})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"running":4294967296,"failed":0,"monitoring":0,"review":0,"merged":0,"removed":0,"entries":[],"glances":[]})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"running":0,"running":0})", "duplicate field `running`"},
        {R"("x")", "invalid type: string \"x\", expected struct LiveActivityState"},
    };
    for (const auto& c : refusals) EXPECT_EQ(content_error<la::LiveActivityState>(c.input), c.expected) << c.input;
    std::string paused = entry;
    // The 9 characters are `working` with its two quotes. If `entry` lost that text, find would
    // return npos and replace would throw.
    paused.replace(paused.find("\"working\""), 9, "\"paused\"");
    EXPECT_EQ(content_error<la::LiveActivityEntry>(paused),
              "unknown variant `paused`, expected one of `needsInput`, `failed`, `working`, `monitoring`, `review`, `merged`, `removed`");
    std::string elsewhere = entry;
    // The closing brace ties the match to the last value, `place`. Replacing 7 characters covers
    // the quoted word and keeps the brace.
    elsewhere.replace(elsewhere.find("\"chats\"}"), 7, "\"home\"");
    EXPECT_EQ(content_error<la::LiveActivityEntry>(elsewhere),
              "unknown variant `home`, expected one of `workspace`, `schedules`, `friends`, `chats`");
    // An array is judged by its number of elements, so an empty one fails on length and not on
    // type.
    EXPECT_EQ(content_error<la::LiveActivityEntry>("[]"), "invalid length 0, expected struct LiveActivityEntry with 9 elements");
    EXPECT_EQ(content_error<la::LiveActivityGlance>("1"), "invalid type: integer `1`, expected struct LiveActivityGlance");
}

TEST(LiveActivityState, ContentOfEachKind) {
    auto whole = json::from_text<la::LiveActivityState>(state);
    // Panels keeps the glances and resets counters and entries, so running 3 becomes 0; Agents
    // keeps the 3 and empties the glances.
    auto panels = whole.content(la::LiveActivityKind::Panels);
    EXPECT_EQ(json::to_text(panels), R"({"running":0,"failed":0,"monitoring":0,"review":0,"merged":0,"removed":0,"entries":[],"glances":[)" +
                                         glance + "]}");
    auto agents = whole.content(la::LiveActivityKind::Agents);
    EXPECT_EQ(json::to_text(agents), R"({"running":3,"failed":1,"monitoring":0,"review":0,"merged":0,"removed":2,"entries":[)" + entry +
                                         "," + entry + R"(],"glances":[]})");
    EXPECT_EQ(json::to_text(whole), state); // left unchanged
}

TEST(LiveActivityPush, WrittenWithEveryKey) {
    la::LiveActivityState content;
    content.running = 1;
    // The values follow the member order of LiveActivityPush, so reordering members there changes
    // what this sets. Empty optionals are written as null, not dropped.
    la::LiveActivityPush update{"tok", "production", "topic", la::LiveActivityEvent::Update, 1700000000, content,
                                std::nullopt, std::nullopt, 1700003600, std::nullopt, 0.5, 5};
    EXPECT_EQ(json::to_text(update),
              R"({"token":"tok","environment":"production","topic":"topic","event":"update","timestamp":1700000000,)"
              R"("contentState":{"running":1,"failed":0,"monitoring":0,"review":0,"merged":0,"removed":0,"entries":[],"glances":[]},)"
              R"("attributes":null,"alert":null,"staleDate":1700003600,"dismissalDate":null,"relevanceScore":0.5,"priority":5})");
    la::LiveActivityPush start = update;
    start.event = la::LiveActivityEvent::Start;
    start.attributes = la::LiveActivityAttributes{"h1", "Mac", la::LiveActivityKind::Panels};
    start.alert = la::LiveActivityAlert{"Done", "All green", true};
    // A whole number in this floating-point member is written as 1.0, while `priority` is written
    // as plain 10.
    start.relevanceScore = 1;
    start.priority = 10;
    EXPECT_EQ(json::to_text(json::to_value(start)),
              R"({"token":"tok","environment":"production","topic":"topic","event":"start","timestamp":1700000000,)"
              R"("contentState":{"running":1,"failed":0,"monitoring":0,"review":0,"merged":0,"removed":0,"entries":[],"glances":[]},)"
              R"("attributes":{"hostId":"h1","hostName":"Mac","kind":"panels"},"alert":{"title":"Done","body":"All green","sound":true},)"
              R"("staleDate":1700003600,"dismissalDate":null,"relevanceScore":1.0,"priority":10})");
}

TEST(LiveActivityRegistration, FormsAndTake) {
    // An empty `activityTokens` object is enough and gives two null tokens, but the object itself
    // may be neither missing nor null.
    EXPECT_EQ(rewritten<la::LiveActivityRegistration>(R"({"activityTokens":{},"environment":"E","topic":"T"})"),
              R"({"startToken":null,"activityTokens":{"agents":null,"panels":null},"environment":"E","topic":"T"})");
    const Case refusals[] = {
        {R"({"startToken":"s","environment":"E","topic":"T"})", "missing field `activityTokens`"},
        {R"({"activityTokens":null,"environment":"E","topic":"T"})", "invalid type: null, expected struct LiveActivityTokens"},
        {R"({"activityTokens":{}})", "missing field `environment`"},
        {R"({"activityTokens":{},"environment":"E","topic":"T","topic":"U"})", "duplicate field `topic`"},
        {R"(7)", "invalid type: integer `7`, expected struct LiveActivityRegistration"},
    };
    for (const auto& c : refusals) EXPECT_EQ(content_error<la::LiveActivityRegistration>(c.input), c.expected) << c.input;
    // Holds just the agents token. Taking panels returns false and leaves `agents` alone; taking
    // agents returns true and clears it, so the value equals a default one.
    la::LiveActivityTokens tokens{"a", std::nullopt};
    EXPECT_FALSE(tokens.take(la::LiveActivityKind::Panels));
    EXPECT_EQ(tokens.agents, "a");
    EXPECT_TRUE(tokens.take(la::LiveActivityKind::Agents));
    EXPECT_EQ(tokens, (la::LiveActivityTokens{}));
}

TEST(InboxMessage, FormsAndRefusals) {
    const std::string plain = R"({"id":"m","scheduleId":null,"sessionId":"c","createdAt":1000,"title":null,"body":"done","read":false})";
    EXPECT_EQ(rewritten<InboxMessage>(R"({"read":false,"body":"done","createdAt":1000,"sessionId":"c","id":"m","tone":"x"})"), plain);
    EXPECT_EQ(rewritten<InboxMessage>(plain), plain);
    const std::string full = R"({"id":"m","scheduleId":"s","sessionId":"c","createdAt":1,"title":"Hi","body":"b","read":true})";
    EXPECT_EQ(rewritten<InboxMessage>(full), full);
    // The second row lacks both `sessionId` and `body`, and the earlier key in written order is
    // named. The number 1 is not accepted as true.
    const Case refusals[] = {
        {R"({"id":"m","sessionId":"c","createdAt":1,"body":"b"})", "missing field `read`"},
        {R"({"id":"m","createdAt":1,"read":false})", "missing field `sessionId`"},
        {R"({"id":"m","sessionId":"c","createdAt":1,"body":"b","read":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"id":"m","id":"n"})", "duplicate field `id`"},
        {R"(null)", "invalid type: null, expected struct InboxMessage"},
    };
    for (const auto& c : refusals) EXPECT_EQ(content_error<InboxMessage>(c.input), c.expected) << c.input;
    // A complete message followed by a second value must fail: from_text has to use up the whole
    // input.
    EXPECT_THROW(json::from_text<InboxMessage>(plain + " {}"), json::Error);
}

} } // namespace
