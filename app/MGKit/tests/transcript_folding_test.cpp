/*
 * Checks a fold that remembers its last result against the plain one: whichever path
 * ChatTranscriptFolding takes, its entries must equal what ChatTranscript::entries gives for the
 * same journal. The folding object carries state from call to call, so the tests feed one object
 * repeatedly, and a change in fullFolds() tells whether a call started over or built on the result
 * before it. Two tables cover single transitions, without and with stamps. The later tests cover
 * special tails, then run a generated journal through one object, prefix by prefix or whole and
 * then grown.
 */
#include <gtest/gtest.h>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Chat/ChatTranscriptFolding.hpp"
#include "transcript_support.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace mgkit::testing;
using Journal = std::vector<JournalItem>;

// Folds `grown` after `start` and checks the result against a full fold; gives whether the
// second call took the incremental path.
bool foldsIncrementally(const Journal& start, const Journal& grown) {
    ChatTranscriptFolding folding;
    folding.entries(start);
    // Read after the first call, so that only a full fold made by the second one shows up in the
    // comparison.
    auto before = folding.fullFolds();
    auto entries = folding.entries(grown);
    EXPECT_EQ(entries, ChatTranscript::entries(grown));
    return folding.fullFolds() == before;
}

// Takes the journal by value, so the caller's stays as it was and one base can serve many cases.
Journal plus(Journal j, std::initializer_list<JournalItem> more) {
    j.insert(j.end(), more);
    return j;
}

TEST(TranscriptFolding, PathTable) {
    const Journal base = {prompt(1, "hi"), chunk(2, "Hello")};
    const JournalItem image = update(9, "agent_message_chunk", R"("content":{"type":"image","attachmentId":"a"})");
    struct Case {
        const char* name;
        Journal start, grown;
        bool incremental;
    };
    // The incremental rows either add nothing or add plain chunks of the same kind as the last
    // item. The others end that run with another kind of item, or no longer begin with the items
    // folded before: "last item changed" is longer than its start, yet "Hello" became "Hellx", so
    // a check of length alone would wrongly keep the old text.
    const Case cases[] = {
        {"same journal again", base, base, true},
        {"three more chunks", base, plus(base, {chunk(3, " a"), chunk(4, " b"), chunk(5, " c")}), true},
        {"thought after message", base, plus(base, {chunk(3, "t", "agent_thought_chunk")}), false},
        {"message after thought", {chunk(1, "t", "agent_thought_chunk")}, {chunk(1, "t", "agent_thought_chunk"), chunk(2, "m")}, false},
        {"thoughts stream", {chunk(1, "t", "agent_thought_chunk")},
         {chunk(1, "t", "agent_thought_chunk"), chunk(2, "u", "agent_thought_chunk")}, true},
        {"notice in the tail", base, plus(base, {update(3, "notice", R"("message":"n")")}), false},
        {"image chunk", base, plus(base, {image}), false},
        {"tool call", base, plus(base, {update(3, "tool_call", R"("toolCallId":"T")")}), false},
        {"subagent chunk", base,
         plus(base, {update(3, "agent_message_chunk", R"("content":{"type":"text","text":"x"},"_mgSubagent":"S")")}), false},
        {"earlier page in front", base, {prompt(0, "earlier"), prompt(1, "hi"), chunk(2, "Hello"), chunk(3, "!")}, false},
        {"last item changed", base, {prompt(1, "hi"), chunk(2, "Hellx"), chunk(3, "!")}, false},
        {"lost items", plus(base, {chunk(3, "x")}), base, false},
        {"other chat", base, {item(1, R"({"kind":"userPrompt","content":[]})", "c2"), chunk(2, "Hello", "c2")}, false},
        {"after a prompt", {prompt(1, "hi")}, {prompt(1, "hi"), chunk(2, "x")}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(foldsIncrementally(c.start, c.grown), c.incremental) << c.name;
}

// With its holder's stamps the folding tells new items from the stamp alone, without comparing
// items: it must still give a full fold's entries, and fold again after a rewrite or for
// another chat at the same number.
TEST(TranscriptFolding, StampedPathTable) {
    const Journal base = {prompt(1, "hi"), chunk(2, "Hello")};
    // In the cases below the first number grows with each change, while the second stays at 1 as
    // long as items are only appended and becomes 2 when held items are rewritten or a page comes
    // in front.
    const JournalStamp first{1, 1};
    struct Case {
        const char* name;
        Journal grown;
        JournalStamp stamp;
        bool incremental;
    };
    const Case cases[] = {
        {"the same version", base, first, true},
        {"chunks appended", plus(base, {chunk(3, " a"), chunk(4, " b")}), {2, 1}, true},
        {"a thought appended", plus(base, {chunk(3, "t", "agent_thought_chunk")}), {2, 1}, false},
        {"the last item rewritten", {prompt(1, "hi"), chunk(2, "Hellx"), chunk(3, "!")}, {2, 2}, false},
        {"an earlier page", {prompt(0, "earlier"), prompt(1, "hi"), chunk(2, "Hello")}, {2, 2}, false},
        {"another chat at the same version", {item(1, R"({"kind":"userPrompt","content":[]})", "c2"), chunk(2, "Hello", "c2")},
         first, false},
    };
    for (const auto& c : cases) {
        // A fresh object for each case: state left by an earlier row would decide the path of the
        // next.
        ChatTranscriptFolding folding;
        folding.entries(base, first);
        const auto before = folding.fullFolds();
        EXPECT_EQ(folding.entries(c.grown, c.stamp), ChatTranscript::entries(c.grown)) << c.name;
        EXPECT_EQ(folding.fullFolds() == before, c.incremental) << c.name;
    }
}

TEST(TranscriptFolding, HeldNoticeKeepsTheFullPath) {
    ChatTranscriptFolding folding;
    // The notice adds no entry yet, hence the size of 1 below. A chunk straight after "Writing"
    // could be folded incrementally; with the notice between them exactly one more full fold is
    // expected.
    Journal j = {chunk(1, "Writing"), update(2, "notice")};
    EXPECT_TRUE(folding.entries(j).size() == 1);
    j.push_back(chunk(3, " on"));
    auto before = folding.fullFolds();
    EXPECT_EQ(folding.entries(j), ChatTranscript::entries(j));
    EXPECT_EQ(folding.fullFolds(), before + 1);
}

TEST(TranscriptFolding, EmptyJournalFoldsInFullNextTime) {
    ChatTranscriptFolding folding;
    EXPECT_TRUE(folding.entries({}).empty());
    EXPECT_TRUE(folding.entries({}).empty());
    // An empty journal leaves nothing to build on, so both calls count as full folds, unlike the
    // repeated non-empty journal in PathTable.
    EXPECT_EQ(folding.fullFolds(), 2u);
}

TEST(TranscriptFolding, ResumedSubagentAfterTheMessageFoldsInFull) {
    // The journal ends in a plain chunk and grows by another, which alone would be incremental.
    // The subagent S, idle before the message and running again after it, is what forces the full
    // fold.
    const Journal start = {update(1, "subagent_update", R"("sessionId":"S","state":{"state":"idle"})"), chunk(2, "msg"),
                           update(3, "subagent_update", R"("sessionId":"S","state":{"state":"running"})"), chunk(4, "x")};
    EXPECT_FALSE(foldsIncrementally(start, plus(start, {chunk(5, "y")})));
}

// A mixed journal of every kind of item, streamed item by item, gives what folding it whole gives.
Journal mixedJournal(int turns) {
    Journal j;
    std::int64_t seq = 1;
    for (int t = 0; t < turns; ++t) {
        // Tool, subagent and prompt ids carry the turn number (T0, T0b, S0, p0 in the first turn),
        // so updates in one turn can't land on entries of another.
        auto tool = "T" + std::to_string(t);
        auto sub = "S" + std::to_string(t);
        j.push_back(prompt(seq++, "question " + std::to_string(t)));
        j.push_back(chunk(seq++, "thinking", "agent_thought_chunk"));
        j.push_back(chunk(seq++, " more", "agent_thought_chunk"));
        // The text breaks off inside a paragraph and goes on after the notice, so folding has to
        // join text across an item that isn't a chunk.
        j.push_back(chunk(seq++, "Para one.\n\nPara"));
        j.push_back(update(seq++, "notice", R"("message":"held")"));
        j.push_back(chunk(seq++, " two.\n\nPara three"));
        j.push_back(update(seq++, "tool_call", R"("toolCallId":")" + tool + R"(","title":"Run","status":"pending")"));
        j.push_back(update(seq++, "tool_call", R"("toolCallId":")" + tool + R"(b","title":"Read")"));
        j.push_back(update(seq++, "tool_call_update", R"("toolCallId":")" + tool + R"(","status":"completed",
            "content":[{"type":"content","content":{"type":"image","attachmentId":"i"}}])"));
        j.push_back(update(seq++, "subagent_spawned", R"("sessionId":")" + sub + R"(","description":"d")"));
        j.push_back(update(seq++, "agent_message_chunk", R"("content":{"type":"text","text":"inner"},"_mgSubagent":")" + sub + "\""));
        j.push_back(item(seq++, R"({"kind":"permission","promptId":"p)" + std::to_string(t) + R"(","request":{}})"));
        j.push_back(item(seq++, R"({"kind":"promptResolved","promptId":"p)" + std::to_string(t) + R"(","answer":{"type":"cancelled"}})"));
        j.push_back(chunk(seq++, "Done"));
        // A second chunk right behind one of its kind, as with " more" above, is the shape
        // PathTable expects to be incremental; most other items here interrupt such a run.
        j.push_back(chunk(seq++, "."));
        j.push_back(update(seq++, "plan", R"("entries":[{"content":"x","status":"completed"}])"));
        j.push_back(turnEnded(seq++, t % 2 ? "cancelled" : "end_turn"));
    }
    return j;
}

TEST(TranscriptFolding, StreamedItemByItemEqualsWhole) {
    const Journal j = mixedJournal(4);
    ChatTranscriptFolding folding;
    // The same object sees prefixes of 1, 2, 3 and so on up to all 68 items, so an error in its
    // kept state would carry forward; the assertion stops at the first prefix that differs.
    for (std::size_t n = 1; n <= j.size(); ++n) {
        std::span<const JournalItem> prefix(j.data(), n);
        ASSERT_EQ(folding.entries(prefix), ChatTranscript::entries(prefix)) << "after " << n << " items";
    }
    // There is one call per item, so fewer full folds than items proves that at least one step was
    // incremental. Without this, a folding that always started over would pass.
    EXPECT_LT(folding.fullFolds(), j.size());
}

TEST(TranscriptFolding, TenThousandItems) {
    const Journal j = mixedJournal(600);
    // A turn is 17 items, so 600 turns make 10,200.
    ASSERT_GT(j.size(), 10000u);
    auto whole = ChatTranscript::entries(j);
    ChatTranscriptFolding folding;
    EXPECT_EQ(folding.entries(j), whole);
    Journal grown = j;
    grown.push_back(chunk(grown.back().seq + 1, "tail"));
    grown.push_back(chunk(grown.back().seq + 1, " more"));
    auto before = folding.fullFolds();
    folding.entries(grown);
    // Adds "!" behind the two tail chunks, so this call should be incremental and the count below
    // rises only for the call before it.
    folding.entries(plus(grown, {chunk(grown.back().seq + 1, "!")}));
    EXPECT_EQ(folding.fullFolds(), before + 1); // the first tail chunk follows a turn end
    EXPECT_EQ(whole.size(), 600u * 11 + 300); // eleven entries a turn, and "Stopped" after every other
}

} } // namespace
} // namespace mgkit
