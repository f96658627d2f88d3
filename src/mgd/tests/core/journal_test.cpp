/*
 * Runs the store's journal against a real database file in a temporary folder. The helpers at the
 * top build entry bodies, some padded to an exact byte size; tests append them in order and
 * compare the sequence numbers that reads return. Those numbers count from 1 within a chat, so the
 * expected lists can be read straight off the order of the append calls. Paging, subagent history,
 * text extraction and the list of open questions are each read back from such a journal.
 */
#include <gtest/gtest.h>

#include "mgd/store/store.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
using mgd::store::Store;
using mgd::testing::TempDir;

// The braces build a prompt whose content is a single text part.
dom::JournalBody prompt(std::string text) {
    return dom::journal::UserPrompt{{dom::prompt::Text{std::move(text)}}};
}
dom::JournalBody update(std::string json_text) { return dom::journal::Update{json::parse(json_text)}; }
dom::JournalBody turn_ended() { return dom::journal::TurnEnded{"end_turn"}; }
dom::JournalBody big_update(std::size_t size) {
    // An update whose body text is exactly `size` bytes.
    std::string base = json::to_text(update(R"({"sessionUpdate":"agent_message_chunk","pad":""})"));
    // Each x adds one byte to the JSON, as it needs no escaping. The size asked for must be at
    // least that of the unpadded body, or this unsigned subtraction wraps around.
    std::string pad(size - base.size(), 'x');
    return update(R"({"sessionUpdate":"agent_message_chunk","pad":")" + pad + "\"}");
}
// Sized the same way as the padded update, so that in the paging test an entry's kind can change
// without changing its weight.
dom::JournalBody big_prompt(std::size_t size) {
    std::string base = json::to_text(prompt(""));
    return prompt(std::string(size - base.size(), 'p'));
}

// Reduces items to their numbers, keeping their order, so one comparison checks both which entries
// came back and how they are sorted.
std::vector<std::int64_t> seqs(const std::vector<dom::JournalItem>& items) {
    std::vector<std::int64_t> out;
    for (const auto& i : items)
        out.push_back(i.seq);
    return out;
}

TEST(Journal, NumbersPerChatAndRestartsAfterDelete) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    EXPECT_EQ(s.append_journal("c1", 10, prompt("a")).seq, 1);
    EXPECT_EQ(s.append_journal("c1", 11, prompt("b")).seq, 2);
    EXPECT_EQ(s.append_journal("c2", 12, prompt("c")).seq, 1);
    // The time of the chat's newest entry: 11 from its second append, not the 12 that the other
    // chat received later.
    EXPECT_EQ(s.last_journal_at("c1"), std::optional<std::int64_t>(11));
    EXPECT_EQ(s.last_journal_at("nobody"), std::nullopt);
    // The bound is exclusive: after 1 comes only 2.
    EXPECT_EQ(seqs(s.journal_after("c1", 1)), std::vector<std::int64_t>{2});
    s.delete_journal("c1");
    // Deleting a chat's journal also resets its numbering, so a number held from before the delete
    // may later name a different entry. The other chat keeps its rows.
    EXPECT_EQ(s.append_journal("c1", 13, prompt("d")).seq, 1);
    EXPECT_EQ(s.journal_after("c2", 0).at(0).body, prompt("c"));
}

// Entries 1..5 of 200000 bytes each, budget 524288; which entry is a prompt decides the page.
TEST(Journal, PagesByByteBudgetAndTurnBoundary) {
    struct Case {
        std::vector<int> prompts;
        std::vector<std::int64_t> page;
        bool has_earlier;
    };
    // Counting back from 5, two entries make 400000 bytes and a third makes 600000, so the entry
    // that crosses the budget is still included. A prompt at 4 starts the page there although
    // budget is left. A prompt at 1 lies beyond the budget's reach and changes nothing, leaving a
    // page that starts in the middle of a turn.
    const Case cases[] = {
        {{}, {3, 4, 5}, true},
        {{4}, {4, 5}, true},
        {{3}, {3, 4, 5}, true},
        {{1}, {3, 4, 5}, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Store s(dir / "db.sqlite");
        for (int i = 1; i <= 5; ++i) {
            bool is_prompt = std::find(c.prompts.begin(), c.prompts.end(), i) != c.prompts.end();
            s.append_journal("c", i, is_prompt ? big_prompt(200000) : big_update(200000));
        }
        auto page = s.journal_page("c", std::nullopt);
        EXPECT_EQ(seqs(page.items), c.page);
        EXPECT_EQ(page.hasEarlier, c.has_earlier);
    }
}

TEST(Journal, SmallPagesAndEmptyPages) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    s.append_journal("c", 1, update(R"({"sessionUpdate":"agent_message_chunk"})"));
    s.append_journal("c", 2, turn_ended());
    auto whole = s.journal_page("c", std::nullopt);
    EXPECT_EQ(seqs(whole.items), (std::vector<std::int64_t>{1, 2}));
    EXPECT_FALSE(whole.hasEarlier);
    // The second argument is an exclusive upper bound: nothing precedes entry 1, so the page is
    // empty and there is nothing earlier to fetch.
    auto none = s.journal_page("c", 1);
    EXPECT_TRUE(none.items.empty());
    EXPECT_FALSE(none.hasEarlier);
    EXPECT_TRUE(none.subagents.empty());
    // With a limit of 0 the page is empty as well, but hasEarlier stays true because both entries
    // are still unread. An empty page alone therefore does not mean the start of the journal.
    auto zero = s.journal_page("c", std::nullopt, 0);
    EXPECT_TRUE(zero.items.empty());
    EXPECT_TRUE(zero.hasEarlier);
}

TEST(Journal, PageCarriesEarlierUpdatesOfItsSubagentsAlongTheMarkerChain) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    s.append_journal("c", 1, update(R"({"sessionUpdate":"subagent_spawned","subagentSessionId":"b"})"));   // 1
    s.append_journal("c", 1, update(R"({"sessionUpdate":"subagent_update","sessionId":"a","_mgSubagent":"b"})")); // 2
    s.append_journal("c", 1, update(R"({"sessionUpdate":"subagent_update","sessionId":"z"})"));            // 3
    s.append_journal("c", 1, update(R"({"sessionUpdate":"subagent_spawned","sessionId":"a"})"));           // 4
    s.append_journal("c", 1, prompt("go"));                                                              // 5
    s.append_journal("c", 1, update(R"({"sessionUpdate":"subagent_update","sessionId":"a"})"));            // 6
    auto page = s.journal_page("c", std::nullopt);
    EXPECT_EQ(seqs(page.items), (std::vector<std::int64_t>{5, 6}));
    EXPECT_TRUE(page.hasEarlier);
    // The page holds 5 and 6, and 6 speaks for subagent a. Its earlier entries 2 and 4 come along;
    // 2 is marked as belonging to b, which pulls in b's entry 1. Entry 3 belongs to z, which
    // nothing on the page leads to, so it stays out. The result is in journal order, not in the
    // order the chain was followed.
    EXPECT_EQ(seqs(page.subagents), (std::vector<std::int64_t>{1, 2, 4}));
}

TEST(Journal, SubagentId) {
    struct Case {
        const char* update;
        std::optional<std::string> id;
    };
    // Only the subagent kinds yield an id, so a sessionId on an ordinary message chunk is ignored.
    // A sessionId that is not a string is passed over in favour of subagentSessionId, and with
    // neither there is no id.
    const Case cases[] = {
        {R"({"sessionUpdate":"subagent_update","sessionId":"a"})", "a"},
        {R"({"sessionUpdate":"subagent_spawned","subagentSessionId":"c"})", "c"},
        {R"({"sessionUpdate":"subagent_spawned","sessionId":1,"subagentSessionId":"c"})", "c"},
        {R"({"sessionUpdate":"agent_message_chunk","sessionId":"a"})", std::nullopt},
        {R"({"sessionUpdate":"subagent_update"})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mgd::store::subagent_id(update(c.update)), c.id) << c.update;
    EXPECT_EQ(mgd::store::subagent_id(prompt("x")), std::nullopt);
}

TEST(Journal, TextsLeaveOutMarkedUpdatesAndKeepNullMarkers) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    s.append_journal("c", 1, prompt("hello"));                                                           // 1
    s.append_journal("c", 1, update(R"({"sessionUpdate":"agent_message_chunk","_mgSubagent":"x"})"));   // 2 left out
    s.append_journal("c", 1, update(R"({"sessionUpdate":"agent_message_chunk","_mgSubagent":null})"));  // 3 kept
    s.append_journal("c", 1, turn_ended());                                                              // 4 no body
    s.append_journal("c", 1, update(R"({"sessionUpdate":"tool_call"})"));                               // 5 no body
    auto texts = s.journal_texts("c");
    // Five entries give four rows: the marked one vanishes, while those without text keep their
    // number with an empty body. Fatal, because the checks below index the rows.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].first, 1);
    EXPECT_EQ(texts[0].second, prompt("hello"));
    EXPECT_EQ(texts[1].first, 3);
    EXPECT_TRUE(texts[1].second.has_value());
    EXPECT_EQ(texts[2].first, 4);
    EXPECT_FALSE(texts[2].second.has_value());
    EXPECT_EQ(texts[3].first, 5);
    EXPECT_FALSE(texts[3].second.has_value());
}

TEST(Journal, PromptsAndAnswers) {
    TempDir dir;
    Store s(dir / "db.sqlite");
    s.append_journal("c", 1, prompt("p"));
    s.append_journal("c", 1, dom::journal::Permission{"p1", json::Value()});
    s.append_journal("c", 1, dom::journal::TerminalAsk{"p2", 3, "t", "m"});
    s.append_journal("c", 1, turn_ended());
    // Despite the name, the user's own prompt is not among these: only the permission request and
    // the terminal question come back, in the order they were appended.
    auto prompts = s.journal_prompts("c");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<dom::journal::Permission>(prompts[0]));
    EXPECT_TRUE(std::holds_alternative<dom::journal::TerminalAsk>(prompts[1]));
}

} // namespace
