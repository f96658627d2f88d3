/*
 * Folds small journals into transcript entries and checks which entries come out, in what order
 * and with what contents. The journal items are built from a sequence number and a piece of JSON;
 * an item's time is its number times 1000 ms, so expected times can be read off the numbers. Most
 * entry ids come from the item that opened the entry, as in "chunk-10", or from the tool call,
 * prompt or session id in the JSON. Comparing ids therefore shows both order and grouping, and the
 * typed contents are checked after that. Subagents hold entries of their own, folded from the
 * items tagged with their id.
 */
#include <gtest/gtest.h>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "transcript_support.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace mgkit::testing;
using Journal = std::vector<JournalItem>;

std::vector<ChatEntry> fold(const Journal& j) { return ChatTranscript::entries(j); }

std::vector<std::string> ids(const std::vector<ChatEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.id());
    return out;
}

// A wrong type is reported without ending the test, and a static empty message is returned so the
// caller has something valid to compare. Otherwise the reference points into the entry, so the
// folded vector must outlive it: keep it in a variable first.
const entry::Assistant& assistant(const ChatEntry& e) {
    const auto* a = e.as<entry::Assistant>();
    EXPECT_NE(a, nullptr) << e.id();
    static const entry::Assistant none;
    return a ? *a : none;
}

// The members are raw JSON placed after the id, without a leading comma; the helper adds that
// itself.
JournalItem toolCall(std::int64_t seq, const std::string& id, const std::string& members = "") {
    return update(seq, "tool_call", R"("toolCallId":")" + id + "\"" + (members.empty() ? "" : "," + members));
}

// The id names the subagent whose state is reported, while the tag names the subagent in whose
// transcript the report belongs. Without a tag it belongs to the top level.
JournalItem subagent(std::int64_t seq, const std::string& id, const std::string& state, const std::string& tag = "") {
    std::string m = R"("sessionId":")" + id + R"(","state":{"state":")" + state + "\"}";
    if (!tag.empty()) m += R"(,"_mgSubagent":")" + tag + "\"";
    return update(seq, "subagent_update", m);
}

TEST(TranscriptFold, FiftyChunksMakeOneMessage) {
    Journal j;
    std::string all;
    for (int i = 0; i < 50; ++i) {
        j.push_back(chunk(10 + i, "w" + std::to_string(i)));
        all += "w" + std::to_string(i);
    }
    auto e = fold(j);
    ASSERT_EQ(e.size(), 1u);
    // The entry keeps the first chunk's id, and its range runs to the last one: 50 chunks from 10
    // end at 59.
    EXPECT_EQ(assistant(e[0]), (entry::Assistant{"chunk-10", all, {10, 59}}));
}

TEST(TranscriptFold, EntrySequences) {
    struct Case {
        const char* name;
        Journal journal;
        std::vector<std::string> ids;
    };
    // What closes an entry decides the result: a turn end, a thought or an image ends the open
    // message, so the next text starts a new one. A cancelled turn leaves an entry, but a plain
    // end_turn does not. A plan update without entries still makes a plan. Neighbouring tool calls
    // form one group named after the first, and a message between them keeps them single. An
    // answer to an unknown prompt is ignored.
    const Case cases[] = {
        {"turn end splits messages", {chunk(1, "a"), turnEnded(2), chunk(3, "b")}, {"chunk-1", "chunk-3"}},
        {"thought between messages",
         {chunk(1, "a"), chunk(2, "t", "agent_thought_chunk"), chunk(3, "b")},
         {"chunk-1", "chunk-2", "chunk-3"}},
        {"image chunk then text",
         {chunk(1, "a"), update(2, "agent_message_chunk", R"("content":{"type":"image","attachmentId":"x"})"),
          chunk(3, "b")},
         {"chunk-1", "media-2", "chunk-3"}},
        {"cancelled turn", {prompt(1, "hi"), turnEnded(2, "cancelled"), turnEnded(3, "end_turn")}, {"user-1", "turn-2"}},
        {"error and declined",
         {item(1, R"({"kind":"error","message":"boom"})"),
          item(2, R"({"kind":"friendPromptDeclined","content":[{"type":"text","text":"x"}]})")},
         {"error-1", "declined-2"}},
        {"two plans", {update(1, "plan", R"("entries":[])"), update(2, "plan")}, {"plan-1", "plan-2"}},
        {"session message", {update(4, "session_message", R"("content":[{"type":"text","text":"q"}])")}, {"user-4"}},
        {"malformed updates are skipped",
         {item(1, R"({"kind":"update","update":{}})"), item(2, R"({"kind":"update","update":[1]})"),
          item(3, R"({"kind":"update","update":{"sessionUpdate":5}})"), update(4, "usage_update"),
          item(5, R"({"kind":"promptResolved","promptId":"nope","answer":{"type":"cancelled"}})")},
         {}},
        {"tools A B C group", {toolCall(1, "A"), toolCall(2, "B"), toolCall(3, "C")}, {"group-A"}},
        {"a message splits tools", {toolCall(1, "A"), chunk(2, "m"), toolCall(3, "B")}, {"A", "chunk-2", "B"}},
        {"tool without id", {update(7, "tool_call")}, {"tool-7"}},
        {"subagent without id", {update(7, "subagent_spawned")}, {"child-7"}},
        {"tagged items stay out", {chunk(1, "a"), subagent(2, "x", "running", "other")}, {"chunk-1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(fold(c.journal)), c.ids) << c.name;
}

TEST(TranscriptFold, ThoughtsJoinAndKeepTheirStart) {
    auto e = fold({chunk(1, "a", "agent_thought_chunk"), chunk(2, "b", "agent_thought_chunk")});
    ASSERT_EQ(e.size(), 1u);
    // The start stays at the first chunk's 1000 while the finish moves to 2000 with the second.
    EXPECT_EQ(*e[0].as<ThoughtEntry>(), (ThoughtEntry{"chunk-1", "ab", 1000, 2000}));
}

TEST(TranscriptFold, ChunkWithoutTextStillExtends) {
    // Neither later chunk has text to add, yet the range grows to 3. Even a lone chunk without
    // text opens a message, as the last check shows.
    auto e = fold({chunk(1, "a"), update(2, "agent_message_chunk"), update(3, "agent_message_chunk", R"("content":{"type":"text"})")});
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(assistant(e[0]), (entry::Assistant{"chunk-1", "a", {1, 3}}));
    EXPECT_EQ(ids(fold({update(5, "agent_message_chunk")})), std::vector<std::string>{"chunk-5"});
}

TEST(TranscriptFold, NoticeWaitsForTheParagraphItInterrupts) {
    // The notice arrives in the middle of the second paragraph, so it is held until the blank line
    // that ends it. Chunk 3 is then cut in two: the part up to and including the blank line
    // finishes the first message, and the rest opens a new one after the notice. Both ranges
    // therefore contain 3.
    const Journal j = {chunk(1, "First paragraph.\n\nSecond"), update(2, "notice", R"("message":"Resumed")"),
                       chunk(3, " half done.\n\nThird paragraph.")};
    auto e = fold(j);
    ASSERT_EQ(ids(e), (std::vector<std::string>{"chunk-1", "notice-2", "chunk-3"}));
    EXPECT_EQ(assistant(e[0]), (entry::Assistant{"chunk-1", "First paragraph.\n\nSecond half done.\n\n", {1, 3}}));
    EXPECT_EQ(*e[1].as<entry::Notice>(), (entry::Notice{"notice-2", "Resumed", NoticeKind::info}));
    EXPECT_EQ(assistant(e[2]), (entry::Assistant{"chunk-3", "Third paragraph.", {3, 3}}));
}

TEST(TranscriptFold, HeldNoticesAtTheEnd) {
    Journal j = {chunk(1, "Writing"), update(2, "notice", R"("text":"n")"), chunk(3, " more")};
    auto f = ChatTranscript::folded(j);
    EXPECT_TRUE(f.holdsNotices);
    // A held notice is missing from the entries, so holdsNotices is the only sign that one is
    // waiting.
    EXPECT_EQ(ids(f.entries), std::vector<std::string>{"chunk-1"});
    // The tool call ends the open message, which releases the notice. It lands between the message
    // and the call, not after the call that released it.
    j.push_back(toolCall(4, "T"));
    f = ChatTranscript::folded(j);
    EXPECT_FALSE(f.holdsNotices);
    EXPECT_EQ(ids(f.entries), (std::vector<std::string>{"chunk-1", "notice-2", "T"}));
    EXPECT_EQ(assistant(f.entries[0]).text, "Writing more");
}

TEST(TranscriptFold, NoticeWithoutOpenTextIsPlacedAtOnce) {
    // A message whose text is still empty has no paragraph to interrupt, so it does not hold the
    // notice back.
    EXPECT_EQ(ids(fold({chunk(1, ""), update(2, "notice")})), (std::vector<std::string>{"chunk-1", "notice-2"}));
    EXPECT_EQ(ids(fold({toolCall(1, "T"), update(2, "notice")})), (std::vector<std::string>{"T", "notice-2"}));
    EXPECT_EQ(ids(fold({chunk(1, "a"), turnEnded(2), update(3, "notice")})),
              (std::vector<std::string>{"chunk-1", "notice-3"}));
}

TEST(TranscriptFold, ToolCallUpdatesMerge) {
    // The first update comes before its tool_call and creates the entry. The tool_call then fills
    // in title and kind on that same entry, so the start remains at item 1, and the completed
    // status sets the finish at item 3.
    auto e = fold({update(1, "tool_call_update", R"("toolCallId":"T","status":"in_progress")"),
                   toolCall(2, "T", R"("title":"Run ls","kind":"execute")"),
                   update(3, "tool_call_update", R"("toolCallId":"T","status":"completed")")});
    ASSERT_EQ(e.size(), 1u);
    const auto& c = *e[0].as<ToolCallEntry>();
    EXPECT_EQ(c.title, "Run ls");
    EXPECT_EQ(c.kind, "execute");
    EXPECT_EQ(c.status, "completed");
    EXPECT_EQ(c.startedAt, 1000);
    EXPECT_EQ(c.finishedAt, 3000);

    auto fresh = fold({update(1, "tool_call_update", R"("toolCallId":"U")")});
    const auto& u = *fresh[0].as<ToolCallEntry>();
    // An update that names nothing but the id leaves these defaults in place.
    EXPECT_EQ(std::tie(u.title, u.kind, u.status), std::make_tuple("Tool", "other", "pending"));
}

TEST(TranscriptFold, GroupMediaFollowsTheGroup) {
    // The image is the second content, after a text, so its index is 1 and the entry becomes
    // "media-A-1".
    const std::string image = R"("content":[{"type":"content","content":{"type":"text","text":"x"}},
        {"type":"content","content":{"type":"image","attachmentId":"img","mimeType":"image/jpeg"}}])";
    // The image belongs to A but does not separate A from B: the group is completed first and its
    // media come after it. Their source is the group's id, or the call's own id when the call
    // stays single.
    auto e = fold({toolCall(1, "A", image), toolCall(2, "B")});
    ASSERT_EQ(ids(e), (std::vector<std::string>{"group-A", "media-A-1"}));
    EXPECT_EQ(*e[1].as<MediaEntry>(), (MediaEntry{"media-A-1", "img", "image/jpeg", "group-A"}));
    auto single = fold({toolCall(1, "A", image)});
    EXPECT_EQ(single[1].as<MediaEntry>()->sourceId, "A");
}

TEST(TranscriptFold, PromptsAndAnswers) {
    // Answers are matched by prompt id and do not become entries, so seven items give four. The
    // second answer for p1 replaces the first, q1 stays open, and a request that is not an object
    // still yields an entry, with default values.
    auto e = fold({
        item(1, R"({"kind":"permission","promptId":"p1","request":{"toolCall":{"title":"Write a.txt","rawInput":{"path":"a"}},
            "options":[{"optionId":"o1","name":"Allow","kind":"allow_once"}]}})"),
        item(2, R"({"kind":"permission","promptId":"p2","request":"junk"})"),
        item(3, R"({"kind":"question","promptId":"q1","request":{"message":"Pick","requestedSchema":{"properties":{"x":{"type":"boolean"}}}}})"),
        item(4, R"({"kind":"terminalAsk","promptId":"t1","terminalId":3,"title":"T","message":"M"})"),
        item(5, R"({"kind":"promptResolved","promptId":"p1","answer":{"type":"permission","optionId":"o1"}})"),
        item(6, R"({"kind":"promptResolved","promptId":"p1","answer":{"type":"cancelled"}})"),
        item(7, R"({"kind":"promptResolved","promptId":"t1","answer":{"type":"cancelled"}})"),
    });
    ASSERT_EQ(ids(e), (std::vector<std::string>{"p1", "p2", "q1", "t1"}));
    const auto& p1 = *e[0].as<PermissionEntry>();
    EXPECT_EQ(p1.toolTitle, "Write a.txt");
    EXPECT_EQ(p1.rawInput, JSONValue::parse(R"({"path":"a"})"));
    EXPECT_EQ(p1.options, (std::vector<PermissionOption>{{"o1", "Allow", "allow_once"}}));
    EXPECT_EQ(p1.answer, PromptAnswer(mg_proto::domain::answer::Cancelled{}));
    const auto& p2 = *e[1].as<PermissionEntry>();
    EXPECT_EQ(p2.toolTitle, "Tool call");
    EXPECT_TRUE(p2.rawInput.isNull());
    EXPECT_TRUE(p2.options.empty());
    EXPECT_EQ(e[2].as<QuestionEntry>()->fields.size(), 1u);
    EXPECT_FALSE(e[2].as<QuestionEntry>()->answer);
    EXPECT_EQ(e[3].as<TerminalAskEntry>()->terminalId, 3u);
    EXPECT_TRUE(e[3].as<TerminalAskEntry>()->answer);
}

TEST(TranscriptFold, SubagentsNestTheirOwnTranscript) {
    // Only the tag moves an item into the subagent. The chunk reads "inner" but has no tag, so it
    // stays at the top level, while i1 and i2 form a group inside S.
    auto e = fold({
        prompt(1, "go"),
        update(2, "subagent_spawned", R"("sessionId":"S","title":"Explore","task":"Find files")"),
        chunk(3, "inner", "agent_message_chunk"),
        update(4, "tool_call", R"("toolCallId":"i1","_mgSubagent":"S")"),
        update(5, "tool_call", R"("toolCallId":"i2","_mgSubagent":"S")"),
        subagent(6, "S", "idle"),
    });
    ASSERT_EQ(ids(e), (std::vector<std::string>{"user-1", "S", "chunk-3"}));
    const auto& s = *e[1].subagent();
    EXPECT_EQ(s.title, "Explore");
    EXPECT_EQ(s.summary(), "Find files");
    EXPECT_EQ(s.state, "idle");
    // The idle state ends the subagent, so its finish is the time of item 6.
    EXPECT_EQ(s.finishedAt, 6000);
    EXPECT_EQ(ids(s.entries), std::vector<std::string>{"group-i1"});
}

TEST(TranscriptFold, ResumedSubagentMovesToWhereItResumed) {
    auto e = fold({
        subagent(1, "S", "running"),
        update(2, "subagent_update", R"("sessionId":"S","state":{"state":"idle","stopReason":"end_turn"})"),
        chunk(3, "between"),
        toolCall(4, "T"),
        subagent(5, "S", "running"),
        chunk(6, "after"),
    });
    // S first appeared at item 1, but running again after idle moves it to the place of item 5,
    // behind the tool call. It is still one entry: its start is reset and the old finish and stop
    // reason are cleared.
    ASSERT_EQ(ids(e), (std::vector<std::string>{"chunk-3", "T", "S", "chunk-6"}));
    const auto& s = *e[2].subagent();
    EXPECT_EQ(s.startedAt, 5000);
    EXPECT_FALSE(s.finishedAt);
    EXPECT_FALSE(s.stopReason);
}

TEST(TranscriptFold, SelfReferencingSubagentsEnd) {
    // S names itself inside its own transcript, and S and R name each other.
    auto e = fold({
        subagent(1, "S", "running"),
        subagent(2, "S", "running", "S"),
        subagent(3, "R", "running", "S"),
        subagent(4, "S", "running", "R"),
        update(5, "agent_message_chunk", R"("content":{"type":"text","text":"deep"},"_mgSubagent":"R")"),
    });
    // S is dropped wherever it is already being unfolded further up, both directly inside itself
    // and inside R. Without that stop the nesting would never end. R and its message are kept.
    ASSERT_EQ(ids(e), std::vector<std::string>{"S"});
    const auto& s = *e[0].subagent();
    ASSERT_EQ(ids(s.entries), std::vector<std::string>{"R"});
    EXPECT_EQ(ids(s.entries[0].subagent()->entries), std::vector<std::string>{"chunk-5"});
}

TEST(TranscriptFold, NestingIsCapped) {
    Journal j = {subagent(1, "a0", "running")};
    // Each subagent is tagged with the one before it, giving a chain of 20, which must be deeper
    // than the cap for the test to mean anything.
    for (int d = 1; d < 20; ++d)
        j.push_back(subagent(1 + d, "a" + std::to_string(d), "running", "a" + std::to_string(d - 1)));
    auto e = fold(j);
    std::size_t depth = 0;
    const std::vector<ChatEntry>* level = &e;
    // Each level holds just one subagent, so following the first entry walks the whole chain. The
    // top level is depth 0 to the cap but counts as 1 here, hence the + 1 below.
    while (!level->empty()) {
        ++depth;
        level = &level->front().subagent()->entries;
    }
    EXPECT_EQ(depth, ChatTranscript::maxSubagentDepth + 1);
}

} } // namespace
} // namespace mgkit
