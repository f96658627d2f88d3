/*
 * Checks how characters and text are folded for matching, then runs searches against an App opened
 * on a temporary folder. The fixture's helpers write sessions and journal entries straight into
 * the app's store, so the expected order and seq of the hits follow from the values and the order
 * of the helper calls. The search tests then look at which field a hit comes from, where it
 * starts, and how offset and limit cut the list.
 */
#include <gtest/gtest.h>

#include "mgd/app/app.hpp"
#include "mgd/search/fold.hpp"
#include "mgd/search/search.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
using mgd::search::fold;
using mgd::search::fold_text;

TEST(Fold, Characters) {
    // Folding maps one character to one character, so the sharp s stays as it is instead of
    // becoming "ss", and U+0130 becomes a plain i with no combining dot. The final sigma U+03C2 is
    // not merged with U+03C3.
    const std::pair<char32_t, char32_t> cases[] = {
        {U'A', U'a'},           {U'\u00C4', U'\u00E4'}, {U'\u03A3', U'\u03C3'}, {U'\u00DF', U'\u00DF'},
        {U'\u0130', U'i'},      {U'7', U'7'},           {U'!', U'!'},           {U'\U0001F600', U'\U0001F600'},
        {U'\u4E2D', U'\u4E2D'}, {U'\uFF21', U'\uFF41'}, {U'\u0301', U'\u0301'}, {U'\u03C2', U'\u03C2'},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(fold(in), out) << std::hex << static_cast<unsigned>(in);
}

TEST(Fold, MatchingKeepsAccentsApart) {
    auto find = [](std::string text, std::string query) {
        return mgd::search::find_folded(fold_text(text), fold_text(query));
    };
    EXPECT_EQ(find("un caf\u00e9", "cafe"), std::u32string::npos);
    EXPECT_EQ(find("un caf\u00e9", "CAF\u00c9"), 3u);
    // The text spells the accent as e plus U+0301, the query as the single U+00C9. Nothing joins
    // the two spellings, so they do not match.
    EXPECT_EQ(find("un cafe\u0301", "CAF\u00c9"), std::u32string::npos);
    // Eight letters: U+0130 is two bytes in UTF-8 but one folded character.
    EXPECT_EQ(fold_text(std::string("\u0130stanbul")).size(), 8u);
}

class SearchTest : public ::testing::Test {
protected:
    SearchTest() {
        mgd::core::RunArgs args;
        ::setenv("MG_HOST_NAME", "test", 1);
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir.path()}, args);
    }
    // A chat with a larger `last` is expected earlier in the results. The returned copy lets a
    // test change a field and put the session again under the same id.
    dom::AgentSession add_chat(std::string id, std::string title, std::int64_t last,
                               std::optional<std::string> ws = std::nullopt) {
        auto s = dom::new_session(std::move(id), "claude", std::move(ws), std::nullopt, last);
        s.title = std::move(title);
        app->store.put(mgd::store::Table::Sessions, s.id, s);
        return s;
    }
    // The 1 is not the seq: the store numbers the entries of a chat itself, so the n-th prompt or
    // chunk of a chat gets seq n.
    void prompt(const std::string& chat, const std::string& text) {
        app->store.append_journal(chat, 1, dom::journal::UserPrompt{{dom::prompt::Text{text}}});
    }
    void chunk(const std::string& chat, const std::string& text) {
        app->store.append_journal(
            chat, 1,
            dom::journal::Update{json::Value::object(
                {{"sessionUpdate", "agent_message_chunk"},
                 {"content", json::Value::object({{"type", "text"}, {"text", text}})}})});
    }
    mgd::testing::TempDir dir;
    std::shared_ptr<mgd::app::App> app;
};

TEST_F(SearchTest, TitlesPromptsAndChunkedReplies) {
    add_chat("old", "Fix the gecko", 100);
    add_chat("new", "other", 200);
    prompt("new", "Where is the GeCkO?");
    // The word is split between this chunk and the next, so it is found only if the chunks of one
    // reply are joined before matching.
    chunk("new", "The ge");
    chunk("new", "cko is ");
    chunk("new", "here, a gecko");
    // Seq 5 ends the first reply, so the chunk at seq 6 is a reply, and a hit, of its own.
    prompt("new", "thanks");
    chunk("new", "no gecko here");
    auto page = mgd::search::search(*app, "GECKO", 0, 10);
    ASSERT_EQ(page.hits.size(), 4u);
    EXPECT_FALSE(page.hasMore);
    EXPECT_EQ(page.hits[0].sessionId, "new");
    EXPECT_EQ(page.hits[0].field, dom::ChatSearchField::User);
    EXPECT_EQ(page.hits[0].seq, std::optional<std::int64_t>(1));
    EXPECT_EQ(page.hits[1].field, dom::ChatSearchField::Agent);
    EXPECT_EQ(page.hits[1].seq, std::optional<std::int64_t>(2)); // the match starts in the first chunk
    // The joined reply holds the word twice but gives one hit.
    EXPECT_EQ(page.hits[1].snippet, "The gecko is here, a gecko");
    EXPECT_EQ(page.hits[2].seq, std::optional<std::int64_t>(6));
    EXPECT_EQ(page.hits[3].sessionId, "old");
    EXPECT_EQ(page.hits[3].field, dom::ChatSearchField::Title);
    EXPECT_EQ(page.hits[3].snippet, "Fix the gecko");
    EXPECT_EQ(page.hits[3].seq, std::nullopt);
}

TEST_F(SearchTest, PagesAndFilters) {
    add_chat("c", "t", 300);
    for (int i = 0; i < 5; ++i)
        prompt("c", "match " + std::to_string(i));
    // This chat matches by its title and has the latest time, so it would lead the results if it
    // were not left out.
    auto scheduled = add_chat("s", "match", 400, "w");
    scheduled.scheduleId = "sch";
    app->store.put(mgd::store::Table::Sessions, "s", scheduled);
    app->store.append_journal("c", 1,
                              dom::journal::Update{json::Value::object({{"sessionUpdate", "agent_message_chunk"},
                                                                        {"_mgSubagent", "x"},
                                                                        {"content", json::Value::object({{"text", "match"}})}})});
    struct Case {
        std::uint32_t offset, limit;
        std::size_t hits;
        bool more;
    };
    // The five prompts are the only hits expected. Offset 3 leaves two of them, and limit 5 takes
    // exactly all, so nothing more may be announced.
    const Case cases[] = {{0, 2, 2, true}, {3, 10, 2, false}, {5, 10, 0, false}, {0, 5, 5, false}};
    for (const auto& c : cases) {
        auto page = mgd::search::search(*app, "MATCH", c.offset, c.limit);
        EXPECT_EQ(page.hits.size(), c.hits) << c.offset << "," << c.limit;
        EXPECT_EQ(page.hasMore, c.more) << c.offset << "," << c.limit;
        for (const auto& h : page.hits)
            EXPECT_EQ(h.sessionId, "c");
    }
    EXPECT_THROW(mgd::search::search(*app, "", 0, 10), std::invalid_argument);
}

} // namespace
