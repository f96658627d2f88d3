/*
 * Fixes the JSON contract of whole panels and of what travels around them: scopes, links, patch
 * operations, events, glance summaries, and the forms for creating and updating a panel. Accepted
 * inputs pass through `panel_rewritten` and are compared with their written form, while refused
 * ones go to `value_error` and are compared with the exact message. Both kinds use `PanelCase`
 * rows, so `expected` means one or the other depending on the table. The last test joins panel and
 * node depth rules by sending a panel with the deepest column body through a message.
 */
#include <gtest/gtest.h>

#include <string>

#include "mg_proto/json.hpp"
#include "../support/cases.hpp"
#include "mg_proto/panel/depth.hpp"
#include "mg_proto/panel/glance.hpp"
#include "mg_proto/panel/link.hpp"
#include "mg_proto/panel/panel.hpp"
#include "mg_proto/panel/patch.hpp"

namespace json = mg_proto::json;
namespace panel = mg_proto::panel;

namespace { namespace MG_UNITY_ID {

using mg_proto::testing::value_error;

// Reads `input` and writes it back.
template <class T>
std::string panel_rewritten(std::string_view input) {
    // Starts from a parsed value and later rereads its own output from text, so both readers are
    // used. The checks compare text instead of values, so T needs no operator== here, and a second
    // write must give the same text as the first.
    auto v = json::from_value<T>(json::parse(input));
    std::string text = json::to_text(v);
    EXPECT_EQ(json::to_text(json::to_value(v)), text) << input;
    EXPECT_EQ(json::to_text(json::from_text<T>(text)), text) << input;
    return text;
}

// Owns both strings because some rows are joined at run time from a shared part and a tail.
struct PanelCase {
    std::string input;
    std::string expected; // the written form, or the refusal
};

// Has its keys in written order with nulls spelled out, so it serves as both input and expected
// output. The negative `createdAt` shows that times are signed, unlike `version`.
const char* const stored_panel =
    R"({"id":"p1","scope":{"kind":"chat","sessionId":"s1"},"title":"Build","symbol":null,"purpose":"watch",)"
    R"("ownerSessionId":"s1","body":{"type":"divider","id":null},"pendingEvents":[{"panelId":"p1","panelTitle":"Build",)"
    R"("nodeId":"b","label":"Run","action":"press","value":null,"at":1700000000123}],"pinned":false,"glance":true,)"
    R"("glanceSummary":{"status":"green","progress":0.5,"items":[]},"version":3,"createdAt":-5,"updatedAt":7})";

// Missing `symbol`, `ownerSessionId` and `glanceSummary` come back as null in the second input.
// Its scope also has the tag after the id, which must be put first again on writing.
TEST(AgentPanel, RoundTripsWithEveryKey) {
    EXPECT_EQ(panel_rewritten<panel::AgentPanel>(stored_panel), stored_panel);
    // Extra keys are skipped and gone after the next write; key order does not matter.
    EXPECT_EQ(panel_rewritten<panel::AgentPanel>(
                  R"({"updatedAt":7,"createdAt":-5,"version":0,"glance":false,"pinned":true,"pendingEvents":[],)"
                  R"("body":{"type":"divider"},"purpose":"p","title":"T","scope":{"projectId":"x","kind":"project"},"id":"p","extra":[1]})"),
              R"({"id":"p","scope":{"kind":"project","projectId":"x"},"title":"T","symbol":null,"purpose":"p",)"
              R"("ownerSessionId":null,"body":{"type":"divider","id":null},"pendingEvents":[],"pinned":true,"glance":false,)"
              R"("glanceSummary":null,"version":0,"createdAt":-5,"updatedAt":7})");
}

TEST(AgentPanel, Refusals) {
    // Left without its outer braces so that rows can append the remaining keys. It already holds
    // `title`, which is why the row that adds another one is refused as a duplicate.
    const std::string base = R"("id":"p","scope":{"kind":"chat","sessionId":"s"},"title":"T","purpose":"p","body":{"type":"divider"})";
    // The `version` rows mark the edges of u64. 18446744073709551615 is the largest value and
    // reads fine, shown by `ok`. One more no longer fits an integer and is parsed as floating
    // point, so it is refused for its type, while -1 is still an integer and is refused for its
    // value. `pinned` is required here, although a new panel may leave it out.
    const PanelCase cases[] = {
        {R"({"id":"p"})", "missing field `scope`"},
        {"{" + base + R"(,"pinned":false,"glance":false,"version":1,"createdAt":0,"updatedAt":0})", "missing field `pendingEvents`"},
        {"{" + base + R"(,"pendingEvents":[],"glance":false,"version":1,"createdAt":0,"updatedAt":0})", "missing field `pinned`"},
        {"{" + base + R"(,"pendingEvents":[],"pinned":false,"glance":false,"createdAt":0,"updatedAt":0})", "missing field `version`"},
        {"{" + base + R"(,"pendingEvents":[],"pinned":false,"glance":false,"version":1,"createdAt":0})", "missing field `updatedAt`"},
        {"{" + base + R"(,"title":"again","pendingEvents":[],"pinned":false,"glance":false,"version":1,"createdAt":0,"updatedAt":0})",
         "duplicate field `title`"},
        {"{" + base + R"(,"pendingEvents":[],"pinned":false,"glance":false,"version":-1,"createdAt":0,"updatedAt":0})",
         "invalid value: integer `-1`, expected u64"},
        {"{" + base + R"(,"pendingEvents":[],"pinned":false,"glance":false,"version":1.5,"createdAt":0,"updatedAt":0})",
         "invalid type: floating point `1.5`, expected u64"},
        {"{" + base + R"(,"pendingEvents":[],"pinned":false,"glance":false,"version":18446744073709551616,"createdAt":0,"updatedAt":0})",
         "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {"{" + base + R"(,"pendingEvents":[],"pinned":false,"glance":false,"version":18446744073709551615,"createdAt":0,"updatedAt":0})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_error<panel::AgentPanel>(c.input), c.expected) << c.input;
}

TEST(NewPanelAndUpdate, DefaultsAndNulls) {
    // `id`, `version` and `createdAt` are not part of a new panel: they are skipped like unknown
    // keys and missing from the output. `pinned` and `glance` default to false.
    EXPECT_EQ(panel_rewritten<panel::NewPanel>(
                  R"({"scope":{"kind":"workspace","workspaceId":"w"},"title":"T","purpose":"p","body":{"type":"divider"},"id":"x","version":9,"createdAt":1})"),
              R"({"scope":{"kind":"workspace","workspaceId":"w"},"title":"T","symbol":null,"purpose":"p","ownerSessionId":null,)"
              R"("body":{"type":"divider","id":null},"pinned":false,"glance":false,"glanceSummary":null})");
    // The default for `pinned` applies to a missing key; an explicit null is an error.
    EXPECT_EQ(value_error<panel::NewPanel>(
                  R"({"scope":{"kind":"chat","sessionId":"s"},"title":"T","purpose":"p","body":{"type":"divider"},"pinned":null})"),
              "invalid type: null, expected a boolean");
    // An empty object is a valid update, since each of its five keys is optional.
    EXPECT_EQ(panel_rewritten<panel::PanelUpdate>("{}"),
              R"({"title":null,"symbol":null,"purpose":null,"body":null,"glanceSummary":null})");
    // A null and a left-out key both end as an empty optional, so code that receives an update
    // cannot tell them apart.
    auto update = json::from_text<panel::PanelUpdate>(R"({"title":null,"symbol":null,"body":{"type":"divider"}})");
    EXPECT_FALSE(update.title);
    EXPECT_FALSE(update.symbol);
    // Must hold before the body is dereferenced on the next line.
    ASSERT_TRUE(update.body);
    EXPECT_EQ(panel::node_type(*update.body), "divider");
}

// The `kind` decides which id is read. Ids that belong to other kinds are dropped, so a chat scope
// with an extra `workspaceId` is accepted and written without it.
TEST(PanelScope, TagAnywhereAndOtherIdsSkipped) {
    const PanelCase cases[] = {
        {R"({"sessionId":"s1","kind":"chat"})", R"({"kind":"chat","sessionId":"s1"})"},
        {R"({"kind":"chat","sessionId":"s1","workspaceId":"w1"})", R"({"kind":"chat","sessionId":"s1"})"},
        {R"({"kind":"project","projectId":"p"})", R"({"kind":"project","projectId":"p"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(panel_rewritten<panel::PanelScope>(c.input), c.expected) << c.input;
    // The first row is the other side of that rule: a `workspaceId` cannot stand in for the
    // `sessionId` a chat needs. A repeated `kind` is refused even when both values are the same.
    const PanelCase refusals[] = {
        {R"({"kind":"chat","workspaceId":"w1"})", "missing field `sessionId`"},
        {R"({"kind":"Chat","sessionId":"s"})", "unknown variant `Chat`, expected one of `chat`, `workspace`, `project`"},
        {R"({"kind":"chat","kind":"chat","sessionId":"s"})", "duplicate field `kind`"},
        {R"({"kind":"chat","sessionId":"s","sessionId":"t"})", "duplicate field `sessionId`"},
        {R"({"sessionId":"s"})", "missing field `kind`"},
    };
    for (const auto& c : refusals) EXPECT_EQ(value_error<panel::PanelScope>(c.input), c.expected) << c.input;
}

TEST(PanelLink, FormsAndRefusals) {
    // A missing `line` and a null one are written alike, as null. `seq` is signed, so -5 passes,
    // while `line` is a u32 and refuses negatives.
    const PanelCase cases[] = {
        {R"({"kind":"file","path":"a"})", R"({"kind":"file","path":"a","line":null})"},
        {R"({"path":"a","line":3,"kind":"file"})", R"({"kind":"file","path":"a","line":3})"},
        {R"({"kind":"file","path":"a","line":null})", R"({"kind":"file","path":"a","line":null})"},
        {R"({"kind":"chat","sessionId":"s1","seq":-5})", R"({"kind":"chat","sessionId":"s1","seq":-5})"},
        {R"({"kind":"url","url":""})", R"({"kind":"url","url":""})"},
        {R"({"kind":"workspace","workspaceId":"w1","note":"x"})", R"({"kind":"workspace","workspaceId":"w1"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(panel_rewritten<panel::PanelLink>(c.input), c.expected) << c.input;
    // 4294967296 is one more than a u32 can hold and fails on its value. 3.0 fails on its type,
    // because a number written with a decimal point is not taken as an integer even when it is
    // whole.
    const PanelCase refusals[] = {
        {R"({"kind":"file","path":"a","line":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"kind":"file","path":"a","line":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"kind":"file","path":"a","line":3.0})", "invalid type: floating point `3.0`, expected u32"},
        {R"({"kind":"chat","sessionId":"s","seq":"1"})", "invalid type: string \"1\", expected i64"},
        {R"({"kind":"File","path":"a"})", "unknown variant `File`, expected one of `file`, `chat`, `workspace`, `url`"},
        {R"({"kind":"file","path":"a","path":"b"})", "duplicate field `path`"},
        {R"({"kind":"url"})", "missing field `url`"},
    };
    for (const auto& c : refusals) EXPECT_EQ(value_error<panel::PanelLink>(c.input), c.expected) << c.input;
}

TEST(PanelLink, WebUrls) {
    struct {
        const char* text;
        bool web;
    } cases[] = {{"http://", true},  {"https://", true},      {"https://x.dev/a", true}, {"HTTP://x", false},
                 {" http://x", false}, {"http:/x", false},     {"https:/", false},        {"", false},
                 {"file:///a", false}, {"page/index.html", false}};
    for (const auto& c : cases) EXPECT_EQ(panel::is_web_url(c.text), c.web) << c.text;
}

TEST(PanelPatchOp, FormsAndRefusals) {
    // `index` may be missing or null for an insert and is written as null in both cases. Keys of
    // other operations are skipped, so the `node` on a `remove` disappears. Items get the same
    // defaults as items inside a list node, such as `deliver` set to `queue`.
    const PanelCase cases[] = {
        {R"({"op":"insert","parentId":"main","node":{"type":"divider"}})",
         R"({"op":"insert","parentId":"main","index":null,"node":{"type":"divider","id":null}})"},
        {R"({"op":"insert","parentId":"main","index":null,"node":{"type":"divider"}})",
         R"({"op":"insert","parentId":"main","index":null,"node":{"type":"divider","id":null}})"},
        {R"({"node":{"type":"divider"},"op":"set"})", R"({"op":"set","node":{"type":"divider","id":null}})"},
        {R"({"op":"remove","id":"x","node":{"type":"divider"}})", R"({"op":"remove","id":"x"})"},
        {R"({"op":"insertItem","listId":"todo","index":0,"item":{"id":"a","text":"A"}})",
         R"({"op":"insertItem","listId":"todo","index":0,"item":{"id":"a","text":"A","detail":null,"badge":null,"checked":null,"link":null,"actions":[],"deliver":"queue"}})"},
        {R"({"op":"setItem","item":{"id":"a","text":"A","checked":true}})",
         R"({"op":"setItem","item":{"id":"a","text":"A","detail":null,"badge":null,"checked":true,"link":null,"actions":[],"deliver":"queue"}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(panel_rewritten<panel::PanelPatchOp>(c.input), c.expected) << c.input;
    // Shared end of the two unknown-variant messages. The order of the names is part of the
    // expected text.
    const std::string five = "expected one of `set`, `setItem`, `insert`, `insertItem`, `remove`";
    // An `index` of -1 fails on its value and 2.0 on its type, as with other unsigned fields. The
    // last row shows that an error inside the nested node comes out with the node's own message,
    // without naming the operation.
    const PanelCase refusals[] = {
        {R"({"op":"remove"})", "missing field `id`"},
        {R"({"id":"x"})", "missing field `op`"},
        {R"({"op":"insert","node":{"type":"divider"}})", "missing field `parentId`"},
        {R"({"op":"Set","node":{"type":"divider"}})", "unknown variant `Set`, " + five},
        {R"({"op":"move","id":"x"})", "unknown variant `move`, " + five},
        {R"({"op":"insertItem","listId":"todo","index":-1,"item":{"id":"a","text":"A"}})", "invalid value: integer `-1`, expected u64"},
        {R"({"op":"insert","parentId":"p","index":2.0,"node":{"type":"divider"}})", "invalid type: floating point `2.0`, expected u64"},
        {R"({"op":"set","op":"set","node":{"type":"divider"}})", "duplicate field `op`"},
        {R"("remove")", "invalid type: string \"remove\", expected internally tagged enum PanelPatchOp"},
        {R"({"op":"set","node":{"type":"text"}})", "missing field `markdown`"},
    };
    for (const auto& c : refusals) EXPECT_EQ(value_error<panel::PanelPatchOp>(c.input), c.expected) << c.input;
}

TEST(PanelEvent, FormsAndRefusals) {
    // Already in written form, so the same text is both input and expected output.
    const char* press = R"({"panelId":"p","panelTitle":"T","nodeId":"b","label":"Run","action":"press","value":null,"at":1700000000123})";
    EXPECT_EQ(panel_rewritten<panel::PanelEvent>(press), press);
    // `value` takes any JSON, and its keys keep the order they came in: `b` stays before `a`,
    // while the unknown `extra` is dropped.
    EXPECT_EQ(panel_rewritten<panel::PanelEvent>(
                  R"({"extra":1,"panelId":"p","panelTitle":"T","nodeId":"n","label":"L","action":"submit","value":{"b":1,"a":[2]},"at":5})"),
              R"({"panelId":"p","panelTitle":"T","nodeId":"n","label":"L","action":"submit","value":{"b":1,"a":[2]},"at":5})");
    // `value` may be null but must be present, unlike the optional fields elsewhere that read a
    // missing key as null. The second row lacks `at` as well, yet `nodeId` is named because it
    // comes first. An array is checked against the field count, so `["p"]` fails with length 1
    // instead of 7.
    const PanelCase refusals[] = {
        {R"({"panelId":"p","panelTitle":"T","nodeId":"b","label":"Run","action":"press","at":1})", "missing field `value`"},
        {R"({"panelId":"p","panelTitle":"T","label":"Run","action":"press","value":null})", "missing field `nodeId`"},
        {R"({"panelId":"p","panelTitle":"T","nodeId":"b","label":"Run","action":"press","value":null,"at":1.5})",
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"panelId":"p","panelTitle":"T","nodeId":"b","label":"Run","action":"press","value":null,"at":"1"})",
         "invalid type: string \"1\", expected i64"},
        {R"({"panelId":"p","panelTitle":"T","nodeId":"b","label":"Run","action":"Press","value":null,"at":1})",
         "unknown variant `Press`, expected one of `press`, `toggle`, `submit`, `pick`"},
        {R"(["p"])", "invalid length 1, expected struct PanelEvent with 7 elements"},
    };
    for (const auto& c : refusals) EXPECT_EQ(value_error<panel::PanelEvent>(c.input), c.expected) << c.input;
}

TEST(GlanceSummary, FormsAndRefusals) {
    // `status` alone is enough: `items` becomes an empty array and `progress` null. A progress of
    // 1 is written as 1.0, and the unknown `tone` on an item is dropped.
    const PanelCase cases[] = {
        {R"({"status":"ok"})", R"({"status":"ok","progress":null,"items":[]})"},
        {R"({"status":"ok","progress":1,"items":[{"label":"a","value":"b","tone":"x"}]})",
         R"({"status":"ok","progress":1.0,"items":[{"label":"a","value":"b"}]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(panel_rewritten<panel::GlanceSummary>(c.input), c.expected) << c.input;
    // A missing `items` has a default, but null does not count as missing. Errors in an item carry
    // the item's own message, so the last row names GlanceItem and not GlanceSummary.
    const PanelCase refusals[] = {
        {R"({"status":"ok","items":null})", "invalid type: null, expected a sequence"},
        {R"({"progress":0.5,"items":[]})", "missing field `status`"},
        {R"({"status":"a","status":"b"})", "duplicate field `status`"},
        {R"({"status":"ok","items":[{"label":"a"}]})", "missing field `value`"},
        {R"("ok")", "invalid type: string \"ok\", expected struct GlanceSummary"},
        {R"({"status":"ok","items":[3]})", "invalid type: integer `3`, expected struct GlanceItem"},
    };
    for (const auto& c : refusals) EXPECT_EQ(value_error<panel::GlanceSummary>(c.input), c.expected) << c.input;
}

TEST(AgentPanel, DeepestAcceptedBodyStaysReadableInMessages) {
    // A body at the depth limit, stored in a panel that is sent in an event, still parses.
    panel::PanelNode body{panel::PanelNode::Divider{}};
    // Each turn wraps the body in a column, which adds two levels. Testing depth + 2 before
    // wrapping stops the loop ahead of the limit: from 1 the depth climbs to 63 after 31 turns,
    // and 65 would exceed 64.
    while (panel::body_depth(body) + 2 <= panel::max_body_depth)
        body = panel::PanelNode{panel::PanelNode::Column{std::nullopt, {body}}};
    // Guards the rest of the test: the parse checks below say something about accepted bodies only
    // while this one is accepted.
    ASSERT_FALSE(panel::body_depth_error(body));
    panel::AgentPanel p;
    p.scope = panel::ChatScope{"s"};
    p.body = body;
    std::string event = R"({"type":"event","event":{"name":"panelChanged","data":)" + json::to_text(p) + "}}";
    // The outer object, the event and the panel enclose the body, so the text nests 3 + 63 = 66
    // levels deep. If the limit were raised beyond what the parser can take, this is where it
    // would show.
    EXPECT_NO_THROW(json::parse(event));
    // Just `scope` and `body` were set, so this also checks that a panel's default members are
    // written in a form the reader accepts, required keys included.
    EXPECT_EQ(json::from_text<panel::AgentPanel>(json::to_text(p)), p);
}

} } // namespace
