/*
 * Checks three layers of the chat code with plain values: what an entry reports about itself, how
 * text is cut into blocks, and how JSON updates are read into entries. The entry tests build
 * values by hand, often through the call helper, and query them directly. The block tests use the
 * whole-text functions of TextBlocks as the reference for the incremental Scan, which keeps state
 * between calls. The reader tests pass JSON through the parse helper into ChatTranscript, and the
 * merge tests apply several updates in order to one entry, so each step depends on the one before.
 */
#include <gtest/gtest.h>

#include "MGKit/Chat/ChatEntry.hpp"
#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Chat/TextBlocks.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using Json = mg_proto::json::Value;

// The readers take the mg_proto form of JSON, while an entry's rawInput is compared as a
// JSONValue, so only reader input goes through here.
Json parse(const char* text) { return JSONValue::parse(text).toProto(); }

// Builds on the running factory and then overwrites the status alone. The default is a finished
// status, so a test that needs a running call has to pass one.
ToolCallEntry call(std::string id, std::string status = "completed", std::string title = "t") {
    auto c = ToolCallEntry::running(std::move(id), std::move(title), "other");
    c.status = std::move(status);
    return c;
}

TEST(ChatEntry, RowIdOfGroupsIsTheFirstCall) {
    // A group's own id is used only when it holds no calls; otherwise the first call's id stands
    // for the row.
    EXPECT_EQ(ChatEntry(entry::ToolGroup{"group-a", {call("a"), call("b")}}).rowId(), "a");
    EXPECT_EQ(ChatEntry(entry::ToolGroup{"group-x", {}}).rowId(), "group-x");
    EXPECT_EQ(ChatEntry(call("c")).rowId(), "c");
}

TEST(ChatEntry, ShowsSeq) {
    EXPECT_TRUE(ChatEntry(entry::User{"user-7", {}}).shows(7));
    // The number after the prefix must match as a whole: 70 begins with 7 but is a different seq.
    EXPECT_FALSE(ChatEntry(entry::User{"user-70", {}}).shows(7));
    EXPECT_TRUE(ChatEntry(entry::Assistant{"chunk-5", "x", {5, 7}}).shows(7));
    // An assistant entry answers for each seq in its list, so one merged from 5 and 7 shows both
    // but not 8.
    EXPECT_TRUE(ChatEntry(entry::Assistant{"chunk-5", "x", {5, 7}}).shows(5));
    EXPECT_FALSE(ChatEntry(entry::Assistant{"chunk-5", "x", {5, 7}}).shows(8));
    // Ending in the right number is not enough: a declined prompt does not show seq 7 although its
    // id ends in 7.
    EXPECT_FALSE(ChatEntry(entry::DeclinedPrompt{"declined-7", {}}).shows(7));
}

TEST(ChatEntry, RunningIdsAndActivities) {
    SubagentEntry sub;
    sub.id = "s";
    sub.state = "running";
    ChatEntry subEntry(sub);
    EXPECT_EQ(subEntry.runningIds(), std::vector<std::string>{"s"});
    // A running subagent is listed by id but contributes no activity, so the two queries can
    // differ for the same entry.
    EXPECT_TRUE(subEntry.runningActivities().empty());

    ChatEntry group(entry::ToolGroup{"group-a", {call("a", "pending"), call("b", "failed"), call("c", "in_progress")}});
    // Both pending and in_progress count as running. The failed call between them is left out and
    // the order of the rest is kept.
    EXPECT_EQ(group.runningIds(), (std::vector<std::string>{"a", "c"}));
    // Asserted rather than expected, because the next line indexes the second element.
    ASSERT_EQ(group.runningActivities().size(), 2u);
    EXPECT_EQ(group.runningActivities()[1].id, "c");
    // A status the code does not know counts as not running.
    EXPECT_TRUE(ChatEntry(call("d", "whatever")).runningIds().empty());
}

TEST(ChatEntry, Seconds) {
    auto c = call("a", "failed");
    EXPECT_FALSE(c.isRunning());
    // Without its times a call has no duration, even though it has ended; the result is empty
    // rather than zero.
    EXPECT_FALSE(c.seconds());
    c.startedAt = 1000;
    c.finishedAt = 3500;
    // Times are in milliseconds: (3500 - 1000) / 1000 gives 2.5.
    EXPECT_DOUBLE_EQ(*c.seconds(), 2.5);
    EXPECT_DOUBLE_EQ((ThoughtEntry{"t", "", 1000, 1250}.seconds()), 0.25);
}

TEST(ChatEntry, McpTool) {
    const std::pair<std::optional<std::string>, std::optional<McpTool>> cases[] = {
        {"mcp__github__create_issue", McpTool{"github", "create_issue"}},
        {"mcp__my_srv__run", McpTool{"my", "_run"}},
        {"mcp__github", std::nullopt},
        {"mcp__a_b", std::nullopt},
        {"Bash", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        auto c = call("a");
        c.toolName = name;
        // A name that has the mcp prefix but no tool part, such as mcp__github, gives no value,
        // and neither does an absent name.
        EXPECT_EQ(c.mcpTool(), expected) << name.value_or("(none)");
    }
}

TEST(ChatEntry, OutputTextJoinsTextContents) {
    auto c = call("a");
    c.contents = {toolcontent::Text{"a"}, toolcontent::Diff{"p", std::nullopt, "n"}, toolcontent::Text{"b"}};
    // The diff between the two texts is skipped without leaving an empty line, so one newline
    // joins them.
    EXPECT_EQ(c.outputText(), "a\nb");
    c.contents = {toolcontent::Diff{"p", std::nullopt, "n"}};
    EXPECT_EQ(c.outputText(), "");
}

TEST(ChatEntry, PermissionHeadline) {
    struct Case {
        const char* rawInput;
        const char* headline;
        std::optional<std::string> command;
    };
    const Case cases[] = {
        {R"({"command":"ls","description":"List files"})", "List files", "ls"},
        {R"({"command":"ls"})", "Run a command", "ls"},
        {R"({"command":3})", "Allow Write?", std::nullopt},
        {R"({})", "Allow Write?", std::nullopt},
        {R"("ls")", "Allow Write?", std::nullopt},
    };
    // The headline prefers the description, then a fixed phrase when there is a command, then the
    // title. A command counts only if it is a string inside an object, so the number 3 and the
    // bare string "ls" both fall through to "Allow Write?".
    for (const auto& c : cases) {
        PermissionEntry p{"p", "Write", JSONValue::parse(c.rawInput), {}, std::nullopt};
        EXPECT_EQ(p.headline(), c.headline) << c.rawInput;
        EXPECT_EQ(p.command(), c.command) << c.rawInput;
    }
}

TEST(ChatEntry, KindsByPrefix) {
    EXPECT_TRUE((PermissionOption{"", "", "allow_once"}.isAllow()));
    EXPECT_TRUE((PermissionOption{"", "", "allow_always"}.isAllow()));
    EXPECT_FALSE((PermissionOption{"", "", "reject_once"}.isAllow()));
    EXPECT_TRUE((MediaEntry{"m", "a", "video/mp4", {}}.isVideo()));
    EXPECT_FALSE((MediaEntry{"m", "a", "image/png", {}}.isVideo()));
    // The match on the media type is case-sensitive.
    EXPECT_FALSE((MediaEntry{"m", "a", "Video/MP4", {}}.isVideo()));
}

TEST(TextBlocks, StartsAndPrefix) {
    EXPECT_TRUE(TextBlocks::starts("").empty());
    // A single newline stays inside a block; only the blank line splits. The c sits at byte 5,
    // after "a\nb\n\n".
    EXPECT_EQ(TextBlocks::starts("a\nb\n\nc"), (std::vector<std::size_t>{0, 5}));
    // A fence is one block, blank lines included; the line after it starts the next.
    const std::string fenced = "intro\n```\ncode\n\nmore\n```\nafter";
    EXPECT_EQ(TextBlocks::starts(fenced), (std::vector<std::size_t>{0, 6, 25}));
    // The second argument caps how many starts are returned: two here, out of three.
    EXPECT_EQ(TextBlocks::starts(fenced, 2).size(), 2u);
    // The prefix runs up to the start of the next block, so it keeps the blank line after the last
    // one it includes. With no further block, as in the next check, it is the whole text.
    EXPECT_EQ(TextBlocks::prefix("one\n\ntwo\n\nthree", 2), "one\n\ntwo\n\n");
    EXPECT_EQ(TextBlocks::prefix("one\n\ntwo", 2), "one\n\ntwo");
    // CR LF ends a line like LF.
    EXPECT_EQ(TextBlocks::starts("a\r\n\r\nb"), (std::vector<std::size_t>{0, 5}));
}

// A text grown piece by piece, cut at every byte, scans to the blocks of the whole text read at
// once; a text that does not extend the last is read afresh.
TEST(TextBlocks, AScanOfAGrowingTextMatchesAWholeRead) {
    const std::vector<std::string> texts{
        "one\n\ntwo lines\nof it\n\n\nthree",
        "intro\n```\ncode\n\nmore\n```\nafter\n\nlast\n",
        "a\r\n\r\nb\r\n  \t\n~~~\n\n~~~\nc",
        "```\nunclosed\n\nfence",
    };
    for (const auto& text : texts)
        for (std::size_t step = 1; step <= 3; ++step) {
            TextBlocks::Scan scan;
            // A step of 1 also stops between CR and LF and inside a fence marker, where the last
            // line may still change its meaning as more bytes arrive.
            for (std::size_t n = 0; n <= text.size(); n += step) {
                const std::string_view grown(text.data(), n);
                ASSERT_EQ(scan.starts(grown), TextBlocks::starts(grown)) << text << " at " << n;
                EXPECT_EQ(scan.prefix(grown, 1), TextBlocks::prefix(grown, 1));
            }
            // Grown as a streamed reply is, in one shared buffer, and once cut back.
            TextBlocks::Scan shared;
            SharedText reply;
            for (std::size_t n = 0; n < text.size(); n += step) {
                // substr shortens the last piece to what is left, so the whole text is reached
                // even when its length is no multiple of the step.
                reply += std::string_view(text).substr(n, step);
                ASSERT_EQ(shared.starts(reply), TextBlocks::starts(reply.view())) << text << " to " << reply.size();
            }
            // The cut is shorter than what was scanned last, so the scan must drop blocks beyond
            // it. The full reply after it must bring them back.
            const auto cut = reply.prefix(text.size() / 2);
            EXPECT_EQ(shared.starts(cut), TextBlocks::starts(cut.view())) << text;
            EXPECT_EQ(shared.starts(reply), TextBlocks::starts(reply.view())) << text;
        }
    TextBlocks::Scan scan;
    EXPECT_EQ(scan.starts("one\n\ntwo\n").size(), 2u);
    // This text is longer than the last one but does not begin with it, so a check on length alone
    // would wrongly keep the old blocks.
    EXPECT_EQ(scan.starts("```\none\n\ntwo\n"), TextBlocks::starts("```\none\n\ntwo\n"));
    EXPECT_EQ(scan.starts("").size(), 0u);
}

TEST(Readers, StatusSetsTheFirstFinishTimeOnly) {
    auto c = call("a", "pending");
    ChatTranscript::merge(parse(R"({"status":"completed"})"), 10, c);
    EXPECT_EQ(c.status, "completed");
    EXPECT_EQ(c.finishedAt, 10);
    ChatTranscript::merge(parse(R"({"status":"failed"})"), 20, c);
    EXPECT_EQ(c.status, "failed");
    // The status follows the later update, but the finish time stays at 10. Going back to
    // in_progress does not clear it either.
    EXPECT_EQ(c.finishedAt, 10);
    ChatTranscript::merge(parse(R"({"status":"in_progress"})"), 30, c);
    EXPECT_EQ(c.finishedAt, 10);
}

TEST(Readers, MergeKeepsWhatAnUpdateDoesNotCarry) {
    auto c = call("a", "pending");
    ChatTranscript::merge(parse(R"({"title":"Read","kind":"read","rawInput":{"path":"x"},
        "_meta":{"claudeCode":{"toolName":"Read"}},
        "content":[{"type":"content","content":{"type":"text","text":"hi"}},{"type":"terminal","terminalId":"t"}]})"),
                          1, c);
    EXPECT_EQ(c.title, "Read");
    EXPECT_EQ(c.kind, "read");
    EXPECT_EQ(c.toolName, "Read");
    // The terminal item has no counterpart among the contents and is dropped, leaving only the
    // text.
    EXPECT_EQ(c.contents, (std::vector<ToolContent>{toolcontent::Text{"hi"}}));
    // A null rawInput and a title of the wrong type are treated as not carried, so the earlier
    // values stay.
    ChatTranscript::merge(parse(R"({"rawInput":null,"title":5})"), 2, c);
    EXPECT_EQ(c.rawInput, JSONValue::parse(R"({"path":"x"})"));
    EXPECT_EQ(c.title, "Read");
    EXPECT_EQ(c.contents.size(), 1u);
    // An empty object or array is a real value, unlike null: it replaces the input and clears the
    // contents.
    ChatTranscript::merge(parse(R"({"rawInput":{},"content":[]})"), 3, c);
    EXPECT_EQ(c.rawInput, JSONValue::parse("{}"));
    EXPECT_TRUE(c.contents.empty());
    auto before = c;
    // Covers updates that are not objects and a content that is not an array. Comparing the whole
    // entry afterwards shows that no field moved.
    for (const char* junk : {"{}", "[]", "null", R"("x")", R"({"content":{"type":"diff"}})"})
        ChatTranscript::merge(parse(junk), 4, c);
    EXPECT_EQ(c, before);
}

TEST(Readers, ToolContents) {
    using toolcontent::Diff;
    using toolcontent::Media;
    using toolcontent::Text;
    // Missing diff strings become empty, except oldText, which stays absent so that it differs
    // from an empty old text. Media needs an attachmentId, so inline data alone gives nothing, and
    // an image without a mimeType is taken as image/png.
    const std::pair<const char*, std::optional<ToolContent>> cases[] = {
        {R"({"type":"diff","path":"a.txt","oldText":"o","newText":"n"})", Diff{"a.txt", "o", "n"}},
        {R"({"type":"diff","path":"a.txt","newText":"n"})", Diff{"a.txt", std::nullopt, "n"}},
        {R"({"type":"diff"})", Diff{"", std::nullopt, ""}},
        {R"({"type":"content","content":{"type":"text"}})", Text{""}},
        {R"({"type":"content","content":{"type":"image","data":"AAAA"}})", std::nullopt},
        {R"({"type":"content","content":{"type":"image","attachmentId":"at1"}})", Media{"at1", "image/png"}},
        {R"({"type":"content","content":{"type":"resource","resource":{"attachmentId":"at2","mimeType":"video/mp4"}}})",
         Media{"at2", "video/mp4"}},
        {R"({"type":"content","content":{"type":"resource","resource":"x"}})", std::nullopt},
        {R"({"type":"content"})", std::nullopt},
        {R"({"type":"terminal","terminalId":"t"})", std::nullopt},
        {R"({"type":3})", std::nullopt},
        {R"([1])", std::nullopt},
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(ChatTranscript::toolContent(parse(json)), expected) << json;
}

TEST(Readers, QuestionFields) {
    auto fields = ChatTranscript::fields(parse(R"({"properties":{
        "b":{"type":"boolean","title":"B","description":"d"},
        "a10":{"type":"array","items":{"anyOf":[{"const":"x","title":"X"}],"oneOf":[{"const":"y"}]}},
        "a2":{"type":"array","items":{"anyOf":null,"oneOf":[{"const":"y"}]}},
        "A1":{"type":"string","enum":["s",1,"t"]},
        "c":{"type":"boolean","enum":["yes"]},
        "d":{"oneOf":[{"const":"k","description":"kd"},{},3]},
        "e":{"type":"number"},
        "f":"x"}})"));
    std::vector<std::string> ids;
    for (const auto& f : fields) ids.push_back(f.id);
    // Fields come sorted by id, not in JSON order, ignoring case and comparing digits as numbers:
    // A1, a2, a10. The checks below index by this order.
    EXPECT_EQ(ids, (std::vector<std::string>{"A1", "a2", "a10", "b", "c", "d", "e", "f"}));
    using O = QuestionOption;
    // The enum entry 1 is skipped because it is not a string, and each remaining value doubles as
    // its title.
    EXPECT_EQ(fields[0].kind, QuestionField::Kind(QuestionField::Single{{O{"s", "s", {}}, O{"t", "t", {}}}}));
    // A null anyOf falls back to oneOf; for a10, where both are arrays, anyOf wins.
    EXPECT_EQ(fields[1].kind, QuestionField::Kind(QuestionField::Multiple{{O{"y", "y", {}}}}));
    EXPECT_EQ(fields[2].kind, QuestionField::Kind(QuestionField::Multiple{{O{"x", "X", {}}}}));
    EXPECT_EQ(fields[3].kind, QuestionField::Kind(QuestionField::Toggle{}));
    EXPECT_EQ(fields[3].title, "B");
    EXPECT_EQ(fields[3].detail, "d");
    // A list of choices outranks the declared type, so this boolean becomes a single choice and
    // not a toggle.
    EXPECT_EQ(fields[4].kind, QuestionField::Kind(QuestionField::Single{{O{"yes", "yes", {}}}}));
    // Unlike enum entries, malformed oneOf items are kept as empty options, so three items give
    // three options.
    EXPECT_EQ(fields[5].kind,
              QuestionField::Kind(QuestionField::Single{{O{"k", "k", "kd"}, O{"", "", {}}, O{"", "", {}}}}));
    // Anything without choices or a known type, even a field that is no object, ends up as free
    // text.
    EXPECT_EQ(fields[6].kind, QuestionField::Kind(QuestionField::Text{}));
    EXPECT_EQ(fields[7].kind, QuestionField::Kind(QuestionField::Text{}));
    EXPECT_TRUE(ChatTranscript::fields(parse(R"({"properties":[]})")).empty());
    EXPECT_TRUE(ChatTranscript::fields(parse("null")).empty());
}

TEST(Readers, PermissionOptions) {
    EXPECT_EQ(ChatTranscript::permissionOption(parse(R"({"optionId":"o","name":"Allow","kind":"allow_once"})")),
              (PermissionOption{"o", "Allow", "allow_once"}));
    // A value of the wrong type is read as if it were missing, leaving a default option instead of
    // an error.
    EXPECT_EQ(ChatTranscript::permissionOption(parse(R"({"optionId":1})")), (PermissionOption{}));
    EXPECT_EQ(ChatTranscript::permissionOption(parse("[]")), (PermissionOption{}));
}

} } // namespace
} // namespace mgkit
