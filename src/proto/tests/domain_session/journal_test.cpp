/*
 * Checks how journal bodies, items and pages are read and written, and how reply text and open
 * prompts are derived from a journal. The reading tests send JSON through one of three readers and
 * compare either the rewritten text or the error message, because the readers differ in what they
 * accept and how they word a refusal. The reply tests parse small JSON bodies into journal items
 * and pass them to the replies functions, for which the order of the items decides the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mg_proto/domain/journal.hpp"
#include "mg_proto/replies.hpp"
#include "read_helpers.hpp"

namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace domain = mg_proto::domain;
namespace replies = mg_proto::replies;
using domain::JournalBody;
using domain::JournalItem;
using namespace read_helpers;

// Selects the reader. Value and Content both start from a parsed json::Value, but they treat
// numeric tags and surplus array elements differently.
enum class From { Text, Value, Content };

// Reads T with the chosen reader and returns its rewritten text, or the error message without a
// position if reading throws. One string thus covers success and refusal, and a table row needs a
// single expected value. T must be default constructible and assignable.
template <class T>
std::string read_back(const std::string& text, From from) {
    try {
        T v;
        if (from == From::Text)
            v = json::from_text<T>(text);
        else if (from == From::Value)
            v = json::from_value<T>(json::parse(text));
        else
            v = json::from_content<T>(json::parse(text));
        return json::to_text(v);
    } catch (const json::Error& e) {
        return e.message();
    }
}

TEST(Journal, Bodies) {
    // Rows that name no reader use the text one. In array form the tag comes first and the lengths
    // in the messages leave it out: ["terminalAsk","p",1,"t"] counts as 3 of 4. An update of null
    // is accepted, a missing one is not. A numeric kind is taken by the content reader alone, as a
    // position counted from 0: 6 is turnEnded, and 9 is out of range for nine kinds.
    struct Case {
        std::string text;
        std::string result;
        From from = From::Text;
    } cases[] = {
        {R"({"content":[],"kind":"userPrompt"})", R"({"kind":"userPrompt","content":[]})"},
        {R"({"kind":"turnEnded","stopReason":"end_turn","extra":1})", R"({"kind":"turnEnded","stopReason":"end_turn"})"},
        {R"({"kind":"turnEnded"})", "missing field `stopReason`"},
        {R"({"kind":"turnEnded","stopReason":null})", "invalid type: null, expected a string"},
        {R"({"kind":"update","update":null})", R"({"kind":"update","update":null})"},
        {R"({"kind":"update"})", "missing field `update`"},
        {R"({"kind":"update","update":{"b":1,"a":2}})", R"({"kind":"update","update":{"b":1,"a":2}})"},
        {R"(["turnEnded","end_turn"])", R"({"kind":"turnEnded","stopReason":"end_turn"})"},
        {R"(["turnEnded"])", "invalid length 0, expected struct variant JournalBody::TurnEnded with 1 element"},
        {R"(["turnEnded","end_turn","end_turn"])", "invalid length 2, expected 1 element in sequence"},
        {R"(["terminalAsk","p",1,"t"])", "invalid length 3, expected struct variant JournalBody::TerminalAsk with 4 elements"},
        {R"(["permission","p"])", "invalid length 1, expected struct variant JournalBody::Permission with 2 elements"},
        {R"({"kind":"terminalAsk","terminalId":1,"message":"m"})", "missing field `promptId`"},
        {R"({"kind":"terminalAsk","promptId":"p","terminalId":-1,"title":"t","message":"m"})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"kind":"terminalAsk","promptId":"p","terminalId":4294967296,"title":"t","message":"m"})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"message":"m","title":"t","terminalId":4294967295,"promptId":"p","kind":"terminalAsk"})",
         R"({"kind":"terminalAsk","promptId":"p","terminalId":4294967295,"title":"t","message":"m"})"},
        {R"({"kind":"promptResolved","promptId":"p","answer":{"type":"permission","optionId":"o"}})",
         R"({"kind":"promptResolved","promptId":"p","answer":{"type":"permission","optionId":"o"}})"},
        {R"({"kind":"promptResolved","promptId":"p","answer":{"type":"question","action":"accept"}})",
         "missing field `content`"},
        {R"({"kind":"friendPromptDeclined","content":[{"type":"text","text":"x"}]})",
         R"({"kind":"friendPromptDeclined","content":[{"type":"text","text":"x"}]})"},
        {R"({"kind":"error","message":"boom"})", R"({"kind":"error","message":"boom"})"},
        {"{}", "missing field `kind`"},
        {"[]", "missing field `kind`"},
        {R"({"kind":"error","kind":"error","message":""})", "duplicate field `kind`"},
        {R"({"kind":"Error","message":""})",
         "unknown variant `Error`, expected one of `userPrompt`, `update`, `permission`, `question`, `terminalAsk`, "
         "`promptResolved`, `turnEnded`, `friendPromptDeclined`, `error`"},
        {R"({"kind":true})", "invalid type: boolean `true`, expected variant identifier"},
        {"null", "invalid type: null, expected internally tagged enum JournalBody"},
        {"5", "invalid type: integer `5`, expected internally tagged enum JournalBody"},
        {R"({"kind":6,"stopReason":"x"})", "invalid type: integer `6`, expected variant identifier"},
        {R"({"kind":6,"stopReason":"x"})", "invalid type: integer `6`, expected variant identifier", From::Value},
        {R"({"kind":6,"stopReason":"x"})", R"({"kind":"turnEnded","stopReason":"x"})", From::Content},
        {R"({"kind":9})", "invalid value: integer `9`, expected variant index 0 <= i < 9", From::Content},
        // Prompt parts inside a body are buffered: a numeric tag selects by position there.
        {R"({"kind":"userPrompt","content":[{"type":1,"attachmentId":"a"}]})",
         R"({"kind":"userPrompt","content":[{"type":"image","attachmentId":"a"}]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_back<JournalBody>(c.text, c.from), c.result) << c.text;
    // The object takes 20 characters and a blank follows, so the stray x is at column 22. The
    // trailing text is what gets reported, although stopReason is missing too.
    EXPECT_EQ(text_error<JournalBody>(R"({"kind":"turnEnded"} x)"), "trailing characters at line 1 column 22");
}

// One body of each of the nine kinds, already in the written key order, so each input is also the
// expected output. A new kind needs a row here.
TEST(Journal, EveryBodyRoundTrips) {
    const char* bodies[] = {
        R"({"kind":"userPrompt","content":[{"type":"text","text":"a"}]})",
        R"({"kind":"update","update":{"sessionUpdate":"agent_message_chunk","content":{"text":"x"}}})",
        R"({"kind":"permission","promptId":"p","request":{"toolCall":{"title":"rm"},"options":[]}})",
        R"({"kind":"question","promptId":"q","request":[1,"two"]})",
        R"({"kind":"terminalAsk","promptId":"t","terminalId":7,"title":"tests","message":"build"})",
        R"({"kind":"promptResolved","promptId":"t","answer":{"type":"cancelled"}})",
        R"({"kind":"turnEnded","stopReason":"end_turn"})",
        R"({"kind":"friendPromptDeclined","content":[]})",
        R"({"kind":"error","message":"agent crashed"})",
    };
    for (const char* text : bodies) {
        auto body = json::from_text<JournalBody>(text);
        EXPECT_EQ(json::to_text(body), text);
        // These two checks compare the objects themselves, so a field that the writer left out
        // would still be noticed.
        EXPECT_EQ(json::from_value<JournalBody>(json::to_value(body)), body);
        EXPECT_EQ(json::from_content<JournalBody>(json::to_value(body)), body);
    }
}

TEST(Journal, ItemsAndPages) {
    // The written form of an item. Several checks below expect it, and the page checks splice it
    // into a larger text.
    const std::string item = R"({"sessionId":"s","seq":3,"at":-1,"body":{"kind":"error","message":"x"}})";
    EXPECT_EQ(read_back<JournalItem>(R"({"body":{"message":"x","kind":"error"},"at":-1,"seq":3,"sessionId":"s"})",
                                     From::Text),
              item);
    // An item may also be given as an array of its fields in declaration order.
    EXPECT_EQ(read_back<JournalItem>(R"(["s",3,-1,{"kind":"error","message":"x"}])", From::Value), item);
    EXPECT_EQ(read_back<JournalItem>(R"({"sessionId":"s","seq":3,"at":1})", From::Text), "missing field `body`");
    EXPECT_EQ(read_back<JournalItem>(R"(["s",3,1])", From::Value), "invalid length 3, expected struct JournalItem with 4 elements");
    // With one element too many, the value reader and the content reader refuse with different
    // words; this check and the next pin both.
    EXPECT_EQ(read_back<JournalItem>(R"(["s",3,1,["error","x"],5])", From::Value),
              "invalid length 5, expected fewer elements in array");
    EXPECT_EQ(read_back<JournalItem>(R"(["s",3,1,["error","x"],5])", From::Content),
              "invalid length 5, expected 4 elements in sequence");
    // The bad seq is reported although the empty body would be refused as well, for its missing
    // kind.
    EXPECT_EQ(read_back<JournalItem>(R"({"sessionId":"s","seq":1.5,"at":1,"body":{}})", From::Text),
              "invalid type: floating point `1.5`, expected i64");
    EXPECT_EQ(read_back<JournalItem>("[]", From::Text), "invalid length 0, expected struct JournalItem with 4 elements");
    EXPECT_EQ(read_back<JournalItem>(R"("x")", From::Value), "invalid type: string \"x\", expected struct JournalItem");

    domain::JournalPage empty;
    // Default lists are written as [] and not left out; the next check shows that reading requires
    // the subagents key.
    EXPECT_EQ(json::to_text(json::to_value(empty)), R"({"items":[],"hasEarlier":false,"subagents":[]})");
    EXPECT_EQ(read_back<domain::JournalPage>(R"({"items":[],"hasEarlier":false})", From::Value),
              "missing field `subagents`");
    // A number does not pass for a boolean, not even 1.
    EXPECT_EQ(read_back<domain::JournalPage>(R"({"items":[)" + item + R"(],"hasEarlier":1,"subagents":[]})", From::Value),
              "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(read_back<domain::JournalPage>(R"([[],true])", From::Value),
              "invalid length 2, expected struct JournalPage with 3 elements");
    EXPECT_EQ(read_back<domain::JournalPage>(R"({"items":[)" + item + R"(],"hasEarlier":true,"subagents":[]})", From::Value),
              R"({"items":[)" + item + R"(],"hasEarlier":true,"subagents":[]})");
}

// A small journal built from bodies; seq and time do not matter to the helpers.
std::vector<JournalItem> journal(const std::vector<std::string>& bodies) {
    std::vector<JournalItem> items;
    std::int64_t seq = 1;
    // Each body goes through the real reader, so a malformed literal in a test throws here. The
    // seq values count up from 1 in list order.
    for (const auto& b : bodies) items.push_back({"s", seq++, 0, json::from_text<JournalBody>(b)});
    return items;
}

std::string chunk(const std::string& text) {
    // The text is pasted between the quotes without escaping, so callers must not pass quotes,
    // backslashes or line breaks.
    return R"({"kind":"update","update":{"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" + text +
           R"("}}})";
}
const std::string prompt = R"({"kind":"userPrompt","content":[{"type":"text","text":"go"}]})";
const std::string turn_end = R"({"kind":"turnEnded","stopReason":"end_turn"})";
// An update that carries no agent text; the reply tests use it to interrupt a turn or to make a
// turn without text.
const std::string tool_call = R"({"kind":"update","update":{"sessionUpdate":"tool_call","title":"Read"}})";

TEST(Replies, LastReply) {
    // The reply begins after the last user prompt. Chunks of one turn are joined directly, even
    // across a tool call ("Check" + "ing"), and turns are separated by a blank line, with a turn
    // without text adding nothing. A declined friend prompt does not start a new reply. A chunk
    // with a sub-agent id is skipped, while a null id counts as the main agent, and thought chunks
    // are ignored.
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        std::string reply;
    } cases[] = {
        {"empty journal", {}, ""},
        {"ends with a prompt", {prompt, chunk("old"), turn_end, prompt}, ""},
        {"no prompt at all", {chunk("a"), turn_end, chunk("b")}, "a\n\nb"},
        {"tool call inside a turn", {prompt, chunk("Check"), tool_call, chunk("ing"), turn_end}, "Checking"},
        {"two turns and an empty one", {prompt, chunk("one"), turn_end, chunk("two"), turn_end, tool_call, turn_end},
         "one\n\ntwo"},
        {"only the last prompt counts", {prompt, chunk("before"), turn_end, prompt, chunk("after")}, "after"},
        {"declined friend prompt is no prompt",
         {prompt, chunk("kept"), R"({"kind":"friendPromptDeclined","content":[]})", chunk(" too")}, "kept too"},
        {"sub-agent chunks skipped",
         {prompt,
          R"({"kind":"update","update":{"sessionUpdate":"agent_message_chunk","_mgSubagent":"sub1","content":{"text":"no"}}})",
          R"({"kind":"update","update":{"sessionUpdate":"agent_message_chunk","_mgSubagent":null,"content":{"text":"yes"}}})"},
         "yes"},
        {"chunk without text",
         {prompt, R"({"kind":"update","update":{"sessionUpdate":"agent_message_chunk","content":{"type":"image"}}})",
          R"({"kind":"update","update":{"sessionUpdate":"agent_thought_chunk","content":{"text":"hmm"}}})"},
         ""},
    };
    for (const auto& c : cases) EXPECT_EQ(replies::last_reply(journal(c.bodies)), c.reply) << c.name;
}

TEST(Replies, OpenPromptAndDescriptions) {
    const std::string ask = R"({"kind":"terminalAsk","promptId":"t1","terminalId":2,"title":"tests","message":"build"})";
    // The middle option has no name, so the description lists "Allow | Reject" without it.
    const std::string permission =
        R"({"kind":"permission","promptId":"p1","request":{"toolCall":{"title":"Delete files"},)"
        R"("options":[{"name":"Allow"},{"id":"x"},{"name":"Reject"}]}})";
    const std::string resolved_p1 = R"({"kind":"promptResolved","promptId":"p1","answer":{"type":"cancelled"}})";
    // Starts with a line break because it follows the options line, and it closes every
    // description.
    const std::string answer_line = "\nAnswer with `mg chat answer <chat-id> <option or text>`.";

    EXPECT_FALSE(replies::open_prompt({}));
    // A prompt counts as resolved when a promptResolved body carries its promptId.
    EXPECT_FALSE(replies::open_prompt(journal({permission, resolved_p1})));
    // A resolution that stands before its prompt still resolves it.
    EXPECT_FALSE(replies::open_prompt(journal({resolved_p1, permission})));
    // With two prompts open, the later one in the journal is returned.
    auto newest = replies::open_prompt(journal({ask, permission}));
    // ASSERT stops the test here if nothing was found, so the next line does not dereference an
    // empty result.
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->promptId, "p1");
    // Once p1 is resolved, the search falls back to the older prompt that is still open.
    auto older = replies::open_prompt(journal({ask, permission, resolved_p1}));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->promptId, "t1");

    // Missing or mistyped parts fall back to fixed words: a title of 5 becomes "tool call", a null
    // request becomes "Question", and the options line then stays empty. Question options are the
    // titles from each property's oneOf list, in the order of the text, so "z" comes before "y";
    // the entry without a title and the property without a list add nothing. A terminal prompt
    // offers done and cancel.
    struct Case {
        std::string body;
        std::string text;
    } cases[] = {
        {permission, "[Needs input] Permission: Delete files\nOptions: Allow | Reject" + answer_line},
        {R"({"kind":"permission","promptId":"p","request":{"toolCall":{"title":5}}})",
         "[Needs input] Permission: tool call\nOptions: " + answer_line},
        {R"({"kind":"question","promptId":"q","request":{"message":"Which?","requestedSchema":{"properties":{)"
         R"("z":{"oneOf":[{"title":"a"},{"const":"x"},{"title":"b"}]},"plain":{"type":"string"},"y":{"oneOf":[{"title":"c"}]}}}}})",
         "[Needs input] Which?\nOptions: a | b | c" + answer_line},
        {R"({"kind":"question","promptId":"q","request":null})", "[Needs input] Question\nOptions: " + answer_line},
        {ask, "[Needs input] Run the prepared command in terminal \"tests\": build\nOptions: done | cancel" + answer_line},
    };
    for (const auto& c : cases) EXPECT_EQ(replies::describe_prompt(json::from_text<JournalBody>(c.body)), c.text) << c.body;

    // The worked example: reply, blank line, description.
    EXPECT_EQ(replies::reply_with_open_prompt(journal({prompt, chunk("Check"), tool_call, chunk("ing"), turn_end, ask})),
              "Checking\n\n[Needs input] Run the prepared command in terminal \"tests\": build\nOptions: done | cancel" +
                  answer_line);
    // With no reply and no open prompt the result is empty, without a stray blank line.
    EXPECT_EQ(replies::reply_with_open_prompt({}), "");
    // Leading white space goes only when a description is appended.
    EXPECT_EQ(replies::with_open_prompt(journal({ask}), ""),
              "[Needs input] Run the prepared command in terminal \"tests\": build\nOptions: done | cancel" + answer_line);
    // The leading blanks go, the no-break space among them, while the two trailing ones stay. The
    // six characters compared are "hi", two blanks and the two line breaks before the description.
    EXPECT_EQ(replies::with_open_prompt(journal({ask}), " \u00a0 hi  ").substr(0, 6), "hi  \n\n");
    // A user prompt is not an open prompt, so nothing is appended and the text keeps its leading
    // blanks.
    EXPECT_EQ(replies::with_open_prompt(journal({prompt}), "  hi"), "  hi");
}

TEST(Replies, AgentText) {
    // Four items: a proper chunk, a user prompt, a chunk whose text is a number, and an update
    // that is a string instead of an object. The first yields text; the others must yield no value
    // rather than an empty string or an exception.
    auto items = journal({chunk("x"), prompt, R"({"kind":"update","update":{"sessionUpdate":"agent_message_chunk","content":{"text":7}}})",
                          R"({"kind":"update","update":"agent_message_chunk"})"});
    EXPECT_EQ(replies::agent_text(items[0]), "x");
    EXPECT_FALSE(replies::agent_text(items[1]));
    EXPECT_FALSE(replies::agent_text(items[2]));
    EXPECT_FALSE(replies::agent_text(items[3]));
}

} } // namespace
