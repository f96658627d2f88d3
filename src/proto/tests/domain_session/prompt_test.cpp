/*
 * Checks how prompt, draft, fork, attachment, answer and queue records are read from JSON and
 * written back, together with the small helpers that restore drafts, map prompts and take queued
 * items. Most of the work is done by tables: check feeds its rows to read_back, which reads the
 * input by one of three routes and returns either the written text or the refusal message, so good
 * and bad input share one string comparison. The expected strings fix the wording of errors as
 * well as field order and defaults. The remaining tests call the domain functions directly and
 * look at order, counts and exceptions.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "mg_proto/domain/answer.hpp"
#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/draft.hpp"
#include "mg_proto/domain/fork_context.hpp"
#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/domain/queued_prompt.hpp"
#include "read_helpers.hpp"

namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace domain = mg_proto::domain;
using domain::PromptContent;
using namespace read_helpers;

// The route matters because the readers disagree on the same input. An Attachment array of eight
// elements gives "trailing characters" from Text, "expected fewer elements in array" from Value
// and "expected 7 elements in sequence" from Content.
enum class PromptFrom { Text, Value, Content };

// The rows below are brace lists that fill these members by position, so a new member belongs at
// the end and needs a default.
struct Case {
    std::string text;
    std::string result; // the written form, or the refusal without position
    // Being last with a default lets a row of two strings mean direct reading from text.
    PromptFrom from = PromptFrom::Text;
};

// Success and refusal come back through the same string, so a row that should fail but reads well
// shows its written form in the mismatch. T must be default constructible and assignable.
template <class T>
std::string read_back(const Case& c) {
    try {
        // Declared ahead of the branches so that the three routes share the writing and the
        // cross-check that follow.
        T v;
        if (c.from == PromptFrom::Text)
            v = json::from_text<T>(c.text);
        else if (c.from == PromptFrom::Value)
            v = json::from_value<T>(json::parse(c.text));
        else
            v = json::from_content<T>(json::parse(c.text));
        std::string written = json::to_text(v);
        // Writing straight to text and writing by way of a value tree must agree, so a reordered
        // or dropped field in one of the two writers is caught for rows that read successfully.
        EXPECT_EQ(json::to_text(json::to_value(v)), written) << c.text;
        return written;
    } catch (const json::Error& e) {
        // The message carries no line and column, which lets rows expect the same kind of string
        // whether the input was text or an already parsed value.
        return e.message();
    }
}

// T appears nowhere in the parameter, so callers have to name it, as in check<domain::Attachment>.
template <class T>
void check(const std::vector<Case>& cases) {
    // The input is streamed into the failure because the assertion's own line is the same for all
    // rows.
    for (const auto& c : cases) EXPECT_EQ(read_back<T>(c), c.result) << c.text;
}

// The canonical written form, with videoSize spelled out as null even where the input omits it. It
// serves as expected output and also as valid input for the list row and the draft test.
const std::string attachment = R"({"id":"a1","name":"shot.png","mimeType":"image/png","size":0,"path":"/d/a1",)"
                               R"("createdAt":-1,"videoSize":null})";

TEST(Attachments, Records) {
    // An object may leave out videoSize, but the array form must have all 7 elements, so 6 are
    // refused. Unknown keys such as x are dropped. When several fields are missing, the first in
    // declared order is named: without id, name and size the message says id. A size of -1 has the
    // right type but a wrong value, while 1.5 has the wrong type. Width accepts 4294967295, the
    // largest u32, and refuses 4294967296.
    check<domain::Attachment>({
        {R"({"id":"a1","name":"shot.png","mimeType":"image/png","size":0,"path":"/d/a1","createdAt":-1,"x":[1]})",
         attachment},
        {R"({"id":"a1","name":"n","mimeType":"m","path":"p","createdAt":1})", "missing field `size`"},
        {R"({"mimeType":"m","path":"p","createdAt":1})", "missing field `id`"},
        {R"({"id":"a1","name":"n","mimeType":"m","size":-1,"path":"p","createdAt":1})",
         "invalid value: integer `-1`, expected u64"},
        {R"({"id":"a1","name":"n","mimeType":"m","size":1.5,"path":"p","createdAt":1})",
         "invalid type: floating point `1.5`, expected u64"},
        {R"({"id":"a1","name":"n","mimeType":"m","size":1,"path":"p","path":"q","createdAt":1})",
         "duplicate field `path`"},
        {R"(["a1","shot.png","image/png",0,"/d/a1",-1,null])", attachment},
        {R"(["a1","shot.png","image/png",0,"/d/a1",-1])", "invalid length 6, expected struct Attachment with 7 elements"},
        {R"(["a1","shot.png","image/png",0,"/d/a1",-1,null,1])", "trailing characters"},
        {R"(["a1","shot.png","image/png",0,"/d/a1",-1,null,1])", "invalid length 8, expected fewer elements in array",
         PromptFrom::Value},
        {R"(["a1","shot.png","image/png",0,"/d/a1",-1,null,1])", "invalid length 8, expected 7 elements in sequence",
         PromptFrom::Content},
        {R"({"id":"v","name":"v.mov","mimeType":"video/quicktime","size":9,"path":"/v","createdAt":2,)"
         R"("videoSize":{"width":4294967295,"height":1080}})",
         R"({"id":"v","name":"v.mov","mimeType":"video/quicktime","size":9,"path":"/v","createdAt":2,)"
         R"("videoSize":{"width":4294967295,"height":1080}})"},
        {R"({"id":"v","name":"v","mimeType":"m","size":9,"path":"/v","createdAt":2,"videoSize":{"width":4294967296,"height":1}})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"id":"v","name":"v","mimeType":"m","size":9,"path":"/v","createdAt":2,"videoSize":[1]})",
         "invalid length 1, expected struct MediaSize with 2 elements"},
        {"1", "invalid type: integer `1`, expected struct Attachment"},
    });
    // A failure in the second element comes out with its own message, with no index or path added
    // and no partial list returned.
    check<std::vector<domain::Attachment>>({
        {"[" + attachment + R"(,{"id":"a2","name":"n","mimeType":"m","size":1,"path":"p"}])",
         "missing field `createdAt`"},
    });
}

TEST(ForkContexts, Records) {
    // An empty messages list is valid, but null does not stand for one. A repeated key is refused
    // even when both values are equal. The bad second message surfaces as the plain error of
    // ForkMessage.
    check<domain::ForkContext>({
        {R"({"sourceSessionId":"s","sourceTitle":"T","messages":[]})",
         R"({"sourceSessionId":"s","sourceTitle":"T","messages":[]})"},
        {R"({"sourceSessionId":"s","sourceTitle":"T"})", "missing field `messages`"},
        {R"({"sourceTitle":"T"})", "missing field `sourceSessionId`"},
        {R"({"sourceSessionId":"s","sourceTitle":"T","messages":[],"messages":[]})", "duplicate field `messages`"},
        {R"({"sourceSessionId":"s","sourceTitle":"T","messages":null})", "invalid type: null, expected a sequence"},
        {R"({"sourceSessionId":"s","sourceTitle":"T","messages":[{"role":"user","text":"a"},{"text":"b"}]})",
         "missing field `role`"},
        {R"(["s","T"])", "invalid length 2, expected struct ForkContext with 3 elements"},
        {R"("s")", "invalid type: string \"s\", expected struct ForkContext"},
    });
    // Attachments default to an empty list in both forms, so ["agent","done"] reads although the
    // struct has 3 elements, while ["agent"] stops at the missing text. The role is a
    // case-sensitive name or a map with that name as its single key. The map's value must be null
    // for Text and Value, but Content also takes {} there, which is why the same row appears with
    // two outcomes.
    check<domain::ForkMessage>({
        {R"({"role":"user","text":"hi"})", R"({"role":"user","text":"hi","attachments":[]})"},
        {R"({"role":"assistant","text":"hi"})", "unknown variant `assistant`, expected `user` or `agent`"},
        {R"({"role":"User","text":"hi"})", "unknown variant `User`, expected `user` or `agent`"},
        {R"({"role":{"agent":null},"text":"hi"})", R"({"role":"agent","text":"hi","attachments":[]})"},
        {R"({"role":{"agent":{}},"text":"hi"})", R"({"role":"agent","text":"hi","attachments":[]})", PromptFrom::Content},
        {R"({"role":{"agent":{}},"text":"hi"})", "invalid type: map, expected unit", PromptFrom::Value},
        {R"({"role":{},"text":"hi"})", "expected value"},
        {R"({"role":{},"text":"hi"})", "invalid value: map, expected map with a single key", PromptFrom::Value},
        {R"({"role":{"user":null,"agent":null},"text":"hi"})", "invalid value: map, expected map with a single key",
         PromptFrom::Content},
        {R"({"role":1,"text":"hi"})", "expected value"},
        {R"({"role":1,"text":"hi"})", "invalid type: integer `1`, expected string or map", PromptFrom::Value},
        {R"({"role":0,"text":"hi"})", "invalid type: integer `0`, expected string or map", PromptFrom::Content},
        {R"({"text":"hi"})", "missing field `role`"},
        {R"({"role":"agent"})", "missing field `text`"},
        {R"(["agent","done"])", R"({"role":"agent","text":"done","attachments":[]})"},
        {R"(["agent"])", "invalid length 1, expected struct ForkMessage with 3 elements"},
        {R"(["agent","done",[],1])", "invalid length 4, expected 3 elements in sequence", PromptFrom::Content},
    });
}

TEST(Drafts, Records) {
    // Attachments and replies may be absent, author may not. In array form the defaulted elements
    // count as passed: ["hi"] fills positions 1 and 2 with empty lists, then fails at position 3,
    // hence "invalid length 3" for an input of one element. An empty array fails at once on text
    // and reports 0. The unknown mode key is not kept when writing.
    check<domain::ChatDraft>({
        {R"({"text":"hi","author":"mgd"})", R"({"text":"hi","attachments":[],"replies":[],"author":"mgd"})"},
        {R"({"text":"hi","attachments":[],"replies":[]})", "missing field `author`"},
        {"{}", "missing field `text`"},
        {R"({"text":"hi","replies":null,"author":"x"})", "invalid type: null, expected a sequence"},
        {R"({"text":"a","text":"b","author":"x"})", "duplicate field `text`"},
        {R"({"text":"a","mode":"plan","author":"x"})", R"({"text":"a","attachments":[],"replies":[],"author":"x"})"},
        {R"(["hi",[],[],"x"])", R"({"text":"hi","attachments":[],"replies":[],"author":"x"})"},
        {R"(["hi"])", "invalid length 3, expected struct ChatDraft with 4 elements"},
        {R"(["hi",[]])", "invalid length 3, expected struct ChatDraft with 4 elements"},
        {R"([])", "invalid length 0, expected struct ChatDraft with 4 elements"},
        {R"({"text":"a","replies":[{"id":"r","text":"t"}],"author":"x"})", "missing field `quote`"},
        {R"({"text":"a","replies":[["r1","quoted","answer"]],"author":"x"})",
         R"({"text":"a","attachments":[],"replies":[{"id":"r1","quote":"quoted","text":"answer","attachments":[]}],"author":"x"})"},
        {R"(7)", "invalid type: integer `7`, expected struct ChatDraft"},
    });
    // Here the required elements come first and the attachments last, so the reported length
    // equals the number given: two elements fail on text at position 2.
    check<domain::DraftReply>({
        {R"(["r1","quoted"])", "invalid length 2, expected struct DraftReply with 4 elements"},
        {R"(["r1"])", "invalid length 1, expected struct DraftReply with 4 elements"},
        {R"({"id":"r","quote":"q","text":1})", "invalid type: integer `1`, expected a string"},
    });
}

// Restoring joins the texts of unsent prompts with an existing draft, if there is one. The order
// is prompts first, then the old draft, for text and attachments alike.
TEST(Drafts, RestoringUnsentPrompts) {
    auto att = json::from_text<domain::Attachment>(attachment);
    // A copy that differs in id alone, so the front of the merged list tells which source came
    // first.
    auto other = att;
    other.id = "a2";
    // Its author differs from the one expected below, which shows that the old author is not
    // carried over.
    domain::ChatDraft old{"B", {other}, {{"r", "q", "t", {}}}, "app-1"};
    // Empty texts must add no separator: "A" and "" followed by the old "B" give "A\n\nB" with a
    // single blank line, and a lone "" before "B" gives just "B". With no texts and no old draft
    // the text is empty.
    struct {
        std::vector<std::string> texts;
        std::optional<domain::ChatDraft> old;
        std::string text;
    } cases[] = {
        {{"A", ""}, old, "A\n\nB"},
        {{"A", "C"}, std::nullopt, "A\n\nC"},
        {{""}, old, "B"},
        {{}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // The same single attachment is passed in each round, even where there are no texts, so
        // the count below depends on the old draft alone.
        auto d = domain::restored_draft(c.texts, {att}, c.old);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.author, "mgd");
        // One file from the call plus one from the old draft make 2; without an old draft 1
        // remains.
        EXPECT_EQ(d.attachments.size(), c.old ? 2u : 1u);
        EXPECT_EQ(d.attachments.front().id, "a1"); // the prompts' files come first
        // Replies can come from the old draft alone, since the call passes none.
        EXPECT_EQ(d.replies.size(), c.old ? 1u : 0u);
    }
}

TEST(PromptContents, ReadAndWrite) {
    // Already in written form, including the empty attachments list, so the same string can be
    // embedded in both the input and the expected output.
    const std::string fork = R"({"sourceSessionId":"s","sourceTitle":"T","messages":[{"role":"agent","text":"x","attachments":[]}]})";
    // Keys are in written order and the null value is spelled out, which makes this string its own
    // expected output too.
    const std::string panel_event =
        R"({"panelId":"p","panelTitle":"P","nodeId":"n","label":"Go","action":"press","value":null,"at":3})";
    // The type tag may stand anywhere in an object but is written first, and nested project keys
    // are also put in fixed order. In array form the tag is element 0 and is not counted in
    // lengths: ["text","a","b"] reports 2, not 3. The tag's case matters. Unknown keys are
    // dropped, while a repeated tag or field is refused. For buffered content the six kinds have
    // indices 0 to 5, so 0 selects text and 6 is out of range.
    check<PromptContent>({
        {R"({"text":"hi","type":"text"})", R"({"type":"text","text":"hi"})"},
        {R"({"type":"text","text":"hi","attachmentId":"a"})", R"({"type":"text","text":"hi"})"},
        {R"(["image","a1"])", R"({"type":"image","attachmentId":"a1"})"},
        {R"({"type":"file","attachmentId":"a2"})", R"({"type":"file","attachmentId":"a2"})"},
        {R"({"type":"fork","fork":)" + fork + "}", R"({"type":"fork","fork":)" + fork + "}"},
        {R"({"type":"panelEvent","event":)" + panel_event + "}", R"({"type":"panelEvent","event":)" + panel_event + "}"},
        {R"({"projects":[{"level":"read","name":"API","projectId":"p","hostName":"h","hostId":"0123456789abcdef"}],"handle":"ann","type":"friendMention"})",
         R"({"type":"friendMention","handle":"ann","projects":[{"hostId":"0123456789abcdef","hostName":"h","projectId":"p","name":"API","level":"read"}]})"},
        {R"(["text"])", "invalid length 0, expected struct variant PromptContent::Text with 1 element"},
        {R"(["text","a","b"])", "invalid length 2, expected 1 element in sequence"},
        {R"(["friendMention","ann"])", "invalid length 1, expected struct variant PromptContent::FriendMention with 2 elements"},
        {R"(["friendMention","ann",[],1])", "invalid length 3, expected 2 elements in sequence"},
        {"[]", "missing field `type`"},
        {R"({"type":"image"})", "missing field `attachmentId`"},
        {R"({"type":"friendMention","projects":[]})", "missing field `handle`"},
        {R"({"type":"friendMention"})", "missing field `handle`"},
        {R"({"type":"Text","text":"a"})",
         "unknown variant `Text`, expected one of `text`, `image`, `file`, `fork`, `panelEvent`, `friendMention`"},
        {R"({"type":"text","text":"a","text":"b"})", "duplicate field `text`"},
        {R"({"type":"text","type":"text","text":"a"})", "duplicate field `type`"},
        {R"({"type":"text","text":5})", "invalid type: integer `5`, expected a string"},
        {R"({"text":"a"})", "missing field `type`"},
        {"5", "invalid type: integer `5`, expected internally tagged enum PromptContent"},
        {"null", "invalid type: null, expected internally tagged enum PromptContent"},
        // A numeric tag selects by position only in buffered content.
        {R"({"type":0,"text":"a"})", "invalid type: integer `0`, expected variant identifier"},
        {R"({"type":0,"text":"a"})", "invalid type: integer `0`, expected variant identifier", PromptFrom::Value},
        {R"({"type":0,"text":"a"})", R"({"type":"text","text":"a"})", PromptFrom::Content},
        {R"({"type":6,"text":"a"})", "invalid value: integer `6`, expected variant index 0 <= i < 6", PromptFrom::Content},
        {R"({"type":"fork","fork":{"sourceTitle":"T"}})", "missing field `sourceSessionId`"},
        {R"({"type":"panelEvent","event":{"panelId":"p"}})", "missing field `panelTitle`"},
    });
    // The position marks the closing brace at column 24, not the 5 at column 23, because the type
    // error is reported after the whole object has been consumed.
    EXPECT_EQ(text_error<PromptContent>(R"({"type":"text","text":5})"),
              "invalid type: integer `5`, expected a string at line 1 column 24");

    // An empty prompt is an empty list in both directions, and whitespace around it is ignored.
    EXPECT_EQ(domain::write_prompt({}), "[]");
    EXPECT_TRUE(domain::read_prompt(" [] ").empty());
    EXPECT_EQ(text_message<std::vector<PromptContent>>(R"({"type":"text"})"), "invalid type: map, expected a sequence");
    // Stays "ok" if nothing is thrown, so the comparison below fails visibly when the reader
    // accepts a second document after the list.
    std::string failed = "ok";
    try {
        domain::read_prompt(R"([{"type":"text","text":"a"}] [])");
    } catch (const json::Error& e) {
        failed = e.message();
    }
    EXPECT_EQ(failed, "trailing characters");
}

// Mapping replaces attachment ids through a callback. The callback's calls are recorded, since
// their number and order are part of what callers rely on.
TEST(PromptContents, RunMapping) {
    const auto prompt = domain::read_prompt(
        R"([{"type":"text","text":"check"},{"type":"image","attachmentId":"i1"},{"type":"friendMention","handle":"h","projects":[]},)"
        R"({"type":"file","attachmentId":"f1"}])");
    std::vector<std::string> copied;
    // The suffix makes a replaced id distinguishable from one that was passed through.
    auto mapped = domain::map_run_prompt(prompt, [&](const std::string& id) {
        copied.push_back(id);
        return id + "-copy";
    });
    // Four parts lead to two calls, in prompt order: the text and the friend mention carry no
    // attachment id.
    EXPECT_EQ(copied, (std::vector<std::string>{"i1", "f1"}));
    // The parts stay in their places; the file after the friend mention is still last, with its
    // new id.
    EXPECT_EQ(domain::write_prompt(mapped),
              R"([{"type":"text","text":"check"},{"type":"image","attachmentId":"i1-copy"},)"
              R"({"type":"friendMention","handle":"h","projects":[]},{"type":"file","attachmentId":"f1-copy"}])");

    // The first failed copy stops the mapping; later parts are not visited.
    const auto two_images = domain::read_prompt(
        R"([{"type":"image","attachmentId":"i1"},{"type":"image","attachmentId":"gone"},{"type":"file","attachmentId":"f"}])");
    // The second lambda appends to the same vector, so ids from the first mapping have to go
    // first.
    copied.clear();
    auto copy = [&](const std::string& id) {
        // Recorded before the throw, so that the failing id appears in the list checked below.
        copied.push_back(id);
        if (id == "gone") throw std::runtime_error("attachment gone not found");
        return id + "-copy";
    };
    EXPECT_THROW(domain::map_run_prompt(two_images, copy), std::runtime_error);
    EXPECT_EQ(copied, (std::vector<std::string>{"i1", "gone"}));

    // Without files nothing is copied and the prompt stays equal.
    const auto texts = domain::read_prompt(R"([{"type":"text","text":"a"}])");
    // A call would throw and fail the test. The return type is written out because a body that
    // just throws would otherwise be deduced as void.
    EXPECT_EQ(domain::map_run_prompt(texts, [](const std::string&) -> std::string { throw std::logic_error("no"); }),
              texts);
}

TEST(PromptAnswers, ReadFromContentAndWrite) {
    // These rows all use the Content route. In a question's content the later of two equal keys
    // wins, so b ends as 3, whereas a repeated record field is an error elsewhere in these tests.
    // Cancelled ignores an extra key in an object but refuses an extra array element. The type may
    // be an index, 2 being terminal and 4 out of range, yet the action may not: 0 is refused
    // there. An action given as {"cancel":{}} is accepted, {"cancel":1} is not.
    check<domain::PromptAnswer>({
        {R"({"optionId":"allow","type":"permission"})", R"({"type":"permission","optionId":"allow"})", PromptFrom::Content},
        {R"({"type":"question","content":{"b":1,"a":{"z":1,"y":2},"b":3},"action":"accept"})",
         R"({"type":"question","action":"accept","content":{"a":{"z":1,"y":2},"b":3}})", PromptFrom::Content},
        {R"({"type":"question","action":"decline","content":{}})", R"({"type":"question","action":"decline","content":{}})",
         PromptFrom::Content},
        {R"({"type":"question","action":"decline"})", "missing field `content`", PromptFrom::Content},
        {R"({"type":"question"})", "missing field `action`", PromptFrom::Content},
        {R"({"type":"question","action":"accept","content":[]})", "invalid type: sequence, expected a map", PromptFrom::Content},
        {R"({"type":"terminal","outcome":"done"})", R"({"type":"terminal","outcome":"done"})", PromptFrom::Content},
        {R"({"type":"cancelled","optionId":"x"})", R"({"type":"cancelled"})", PromptFrom::Content},
        {R"(["permission","o"])", R"({"type":"permission","optionId":"o"})", PromptFrom::Content},
        {R"(["question"])", "invalid length 0, expected struct variant PromptAnswer::Question with 2 elements",
         PromptFrom::Content},
        {R"(["question","accept",{},1])", "invalid length 3, expected 2 elements in sequence", PromptFrom::Content},
        {R"(["cancelled",1])", "invalid length 1, expected 0 elements in sequence", PromptFrom::Content},
        {R"(["terminal"])", "invalid length 0, expected struct variant PromptAnswer::Terminal with 1 element",
         PromptFrom::Content},
        {R"({"type":2,"outcome":"closed"})", R"({"type":"terminal","outcome":"closed"})", PromptFrom::Content},
        {R"({"type":4})", "invalid value: integer `4`, expected variant index 0 <= i < 4", PromptFrom::Content},
        {R"({"type":true})", "invalid type: boolean `true`, expected variant identifier", PromptFrom::Content},
        {R"({"type":"Permission","optionId":"o"})",
         "unknown variant `Permission`, expected one of `permission`, `question`, `terminal`, `cancelled`",
         PromptFrom::Content},
        {R"({"type":"question","action":"Accept","content":{}})",
         "unknown variant `Accept`, expected one of `accept`, `decline`, `cancel`", PromptFrom::Content},
        {R"({"type":"question","action":{"cancel":{}},"content":{}})",
         R"({"type":"question","action":"cancel","content":{}})", PromptFrom::Content},
        {R"({"type":"question","action":{"cancel":1},"content":{}})", "invalid type: integer `1`, expected unit",
         PromptFrom::Content},
        {R"({"type":"question","action":{},"content":{}})", "invalid value: map, expected map with a single key",
         PromptFrom::Content},
        {R"({"type":"question","action":0,"content":{}})", "invalid type: integer `0`, expected string or map",
         PromptFrom::Content},
        {R"({"optionId":"o"})", "missing field `type`", PromptFrom::Content},
        {R"("permission")", "invalid type: string \"permission\", expected internally tagged enum PromptAnswer",
         PromptFrom::Content},
    });
}

TEST(QueuedPrompts, RecordsAndTaking) {
    // Both fields are required, though content may be an empty list. One part of unknown kind
    // refuses the whole record, even after a good part.
    check<domain::QueuedPrompt>({
        {R"({"id":"q","content":[]})", R"({"id":"q","content":[]})"},
        {R"(["q",[{"type":"text","text":"a"}]])", R"({"id":"q","content":[{"type":"text","text":"a"}]})"},
        {R"({"id":"q"})", "missing field `content`"},
        {"{}", "missing field `id`"},
        {R"(["q"])", "invalid length 1, expected struct QueuedPrompt with 2 elements"},
        {R"(["q",[],1])", "trailing characters"},
        {R"({"id":"q","content":[{"type":"text","text":"a"},{"type":"sound"}]})",
         "unknown variant `sound`, expected one of `text`, `image`, `file`, `fork`, `panelEvent`, `friendMention`"},
        {"true", "invalid type: boolean `true`, expected struct QueuedPrompt"},
    });

    // Two entries share the id a and are not adjacent, so removal has to go through the whole list
    // and keep the order of the rest.
    std::vector<domain::QueuedPrompt> list{{"a", {}}, {"b", {domain::prompt::Text{"1"}}}, {"a", {}}, {"c", {}}};
    // Taking returns one entry but removes both with that id: the list goes from 4 entries to 2.
    auto taken = domain::take_queued(list, "a");
    // Fatal on purpose, because the next line dereferences the result; the size check below
    // protects the indexing in the same way.
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->id, "a");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "b");
    EXPECT_EQ(list[1].id, "c");
    // Ids are compared with case, so "A" matches nothing, the result is empty and the list keeps
    // its 2 entries.
    EXPECT_FALSE(domain::take_queued(list, "A"));
    EXPECT_EQ(list.size(), 2u);
}

} } // namespace
