// The project emoji catalogue: ranked searches over a small fixture, the picker's sections, the
// catalogue that ships with the app, and catalogues that do not read.
#include <set>

#include <gtest/gtest.h>

#include "MGKit/Emoji/EmojiCatalog.hpp"
#include "MGKit/Protocol/Error.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using Rank = EmojiQuery::Rank;

// The catalogue is decoded on the first call and then shared as a const reference, so a test that
// wants a different one has to copy it first. The entry order inside the groups and the order of
// the common list both decide expected results below, so moving an entry here changes them.
const EmojiCatalog& fixture() {
    static const EmojiCatalog c = EmojiCatalog::decode(R"({
      "common": ["🚀", "🌟", "🙂"],
      "groups": [
        {"name": "Faces", "emojis": [
          {"emoji": "😀", "name": "Grinning Face", "keywords": ["face-smiling", "happy"]},
          {"emoji": "😃", "name": "grinning face with big eyes", "keywords": ["face-smiling"]},
          {"emoji": "😺", "name": "grinning cat", "keywords": ["cat-face"]},
          {"emoji": "🙂", "name": "slightly smiling face", "keywords": ["face-smiling", "smile"]}]},
        {"name": "Things", "emojis": [
          {"emoji": "👍", "name": "thumbs up", "keywords": ["thumbs-up", "hand-fingers-closed"]},
          {"emoji": "🎁", "name": "wrapped gift", "keywords": ["Present", "griddle"]},
          {"emoji": "🚀", "name": "rocket", "keywords": ["transport-air"]},
          {"emoji": "⭐", "name": "star", "keywords": ["sky"]},
          {"emoji": "🌟", "name": "glowing star", "keywords": ["sky"]}]}]
    })");
    return c;
}

// Keeps the entry order, so comparing two of these lists checks the ranking as well as the
// matches.
std::vector<std::string> emojis(const std::vector<EmojiEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.emoji);
    return out;
}

const EmojiEntry& entry(const EmojiCatalog& c, const std::string& emoji) {
    for (const auto& g : c.groups)
        for (const auto& e : g.emojis)
            if (e.emoji == emoji) return e;
    throw std::runtime_error("no entry " + emoji);
}

// Rank decides first and the common list only breaks ties. For "star", ⭐ leads because that is its
// whole name, although 🌟 is a common emoji. For "s", 🌟, 🙂 and ⭐ all match the start of a name
// word, so the two common ones lead in the common list's order; 😀 and 😃 match only through
// "smiling" in a keyword and come last.
TEST(EmojiSearch, RanksNamesWordsKeywordsThenPrefixes) {
    struct Case {
        std::string query;
        std::vector<std::string> found;
    };
    const std::vector<Case> cases{
        // The exact name (any case) first, then both words in the name, then one only through a keyword word.
        {"Grinning Face", {"😀", "😃", "😺"}},
        {"  ROCKET\t", {"🚀"}},
        {"\u00a0star\u3000", {"⭐", "🌟"}},
        // Name-word prefixes before keyword-word prefixes, catalogue order within each.
        {"gri", {"😀", "😃", "😺", "🎁"}},
        // Both words must match; the entry ranks as its worse word.
        {"face smile", {"🙂"}},
        // Equal ranks: the common list's order first, then the rest in catalogue order.
        {"s", {"🌟", "🙂", "⭐", "😀", "😃"}},
        {"sky", {"🌟", "⭐"}},
        // A query splits at spaces only: thumbs-up is one word and matches the whole keyword.
        {"thumbs-up", {"👍"}},
        {"thumbs up", {"👍"}},
        // Keywords are searched as stored, so a capitalised one never matches.
        {"present", {}},
        {"   ", {}},
        {"star zebra", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(emojis(fixture().search(c.query)), c.found) << c.query;
}

// Together the cases fix the order of the ranks. "face smile" on 🙂 pairs a name word with a whole
// keyword and ranks as keyword; "sli smile" pairs a name-word prefix with the same keyword and
// ranks as nameWordPrefix, so a whole keyword beats the start of a name word. 😺 gets
// keywordWordPrefix for "grinning face" because "face" is just one word inside its keyword
// "cat-face".
TEST(EmojiSearch, RanksOfOneEntry) {
    const auto& c = fixture();
    struct Case {
        std::string query, emoji;
        std::optional<Rank> rank;
    };
    // An entry that does not match has no rank at all, and neither does any entry asked with an
    // empty query.
    const std::vector<Case> cases{
        {"grinning face", "😀", Rank::name},
        {"grinning face", "😃", Rank::nameWord},
        {"grinning face", "😺", Rank::keywordWordPrefix},
        {"smile", "🙂", Rank::keyword},
        {"face smile", "🙂", Rank::keyword},
        {"sli smile", "🙂", Rank::nameWordPrefix},
        {"thumbs-up", "👍", Rank::keyword},
        {"thumbs-up", "🎁", std::nullopt},
        {"", "😀", std::nullopt},
    };
    for (const auto& k : cases) EXPECT_EQ(EmojiQuery(k.query).rank(entry(c, k.emoji)), k.rank) << k.query << " " << k.emoji;

    // The text is trimmed at its ends and lowercased, but the double space inside stays; the word
    // list drops the empty piece between the two spaces.
    const EmojiQuery q(" \tThumbs  Up ");
    EXPECT_EQ(q.text(), "thumbs  up");
    EXPECT_EQ(q.words(), (std::vector<std::string>{"thumbs", "up"}));
    // This split also breaks at hyphens and punctuation, unlike the query's own word list, which
    // keeps "thumbs-up" whole.
    EXPECT_EQ(EmojiQuery::words("thumbs-up: yes"), (std::vector<std::string>{"thumbs", "up", "yes"}));
}

// A blank query gives the common section followed by the groups; a typed one gives a single
// section of results, or no section when nothing matches.
TEST(EmojiSearch, SectionsForBlankAndTypedQueries) {
    const auto& c = fixture();
    auto blank = c.sections(" \t ");
    ASSERT_EQ(blank.size(), 3u);
    EXPECT_EQ(blank[0].name, "Common");
    EXPECT_EQ(emojis(blank[0].emojis), (std::vector<std::string>{"🚀", "🌟", "🙂"}));
    // Compared as whole groups, so the name, the entries and their order must all come through
    // unchanged.
    EXPECT_EQ(blank[1], c.groups[0]);
    EXPECT_EQ(blank[2], c.groups[1]);

    auto typed = c.sections(" star ");
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].name, "Results");
    EXPECT_EQ(emojis(typed[0].emojis), (std::vector<std::string>{"⭐", "🌟"}));
    EXPECT_TRUE(c.sections("zebra").empty());
    // Line breaks are not trimmed: they are text that matches nothing.
    EXPECT_TRUE(c.sections("\n").empty());

    // Works on a copy, since the fixture is shared with the other tests. The common section stays
    // in place even when it is empty, so the groups keep their positions after it.
    auto noCommon = c;
    noCommon.common.clear();
    auto sections = noCommon.sections("");
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, "Common");
    EXPECT_TRUE(sections[0].emojis.empty());
}

TEST(EmojiCatalogue, ShippedCatalogueKeepsItsInvariants) {
    const auto& c = EmojiCatalog::shared();
    ASSERT_FALSE(c.groups.empty());
    ASSERT_FALSE(c.common.empty());
    // Collects the emojis of all groups: first to catch one that appears twice, even in different
    // groups, then to check that each common emoji has an entry to resolve to.
    std::set<std::string> seen;
    std::size_t count = 0;
    for (const auto& g : c.groups) {
        EXPECT_FALSE(g.name.empty());
        for (const auto& e : g.emojis) {
            EXPECT_TRUE(seen.insert(e.emoji).second) << e.emoji;
            EXPECT_FALSE(e.name.empty()) << e.emoji;
            ++count;
        }
    }
    // A lower bound rather than an exact count, so the catalogue can grow without touching the
    // test while a badly shortened one fails.
    EXPECT_GT(count, 1000u);
    for (const auto& e : c.common) EXPECT_TRUE(seen.contains(e)) << e;
    EXPECT_EQ(c.groups.front().name, "Smileys & Emotion");

    // Later results are left open, because the full catalogue may hold more matches; the first two
    // are fixed by the exact name and the name words.
    auto grinning = c.search("Grinning Face");
    ASSERT_GE(grinning.size(), 2u);
    EXPECT_EQ(grinning[0].emoji, "😀");
    EXPECT_EQ(grinning[1].emoji, "😃");
    EXPECT_EQ(c.search("rocket").front().emoji, "🚀");
    EXPECT_EQ(c.search("thumbs up").front().emoji, "👍");
    // Equal sizes mean that no common emoji was lost when the strings were turned into entries.
    EXPECT_EQ(c.sections("").front().emojis.size(), c.common.size());
    EXPECT_EQ(&EmojiCatalog::shared(), &c);
}

TEST(EmojiCatalogue, ThatDoesNotReadIsRefusedNamingTheResource) {
    // In order: text that is no JSON, a root that is no object, a missing "groups", a missing
    // "common", an entry without "keywords", and a common emoji that is a number.
    const std::vector<std::string> broken{
        "not json",
        "[]",
        R"({"common": []})",
        R"({"groups": []})",
        R"({"common": [], "groups": [{"name": "A", "emojis": [{"emoji": "x", "name": "y"}]}]})",
        R"({"common": [1], "groups": []})",
    };
    for (const auto& text : broken) {
        // Caught by hand because the message matters too: it has to name the resource. An
        // exception of another type escapes the loop and fails the test.
        try {
            EmojiCatalog::decode(QByteArray::fromStdString(text));
            ADD_FAILURE() << "read: " << text;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("emojis.json"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(EmojiCatalog::read(QStringLiteral("/nonexistent/emojis.json")), Error);
}

// In the common list "zz" goes because no group has it, and the second "b" goes as a repeat, which
// leaves b, a in their listed order. Across groups the first entry wins, so "b" stays in A under
// the name "two" and disappears from B. The unknown keys "source" and "skin" do not stop the
// reading.
TEST(EmojiCatalogue, RepeatsAndUnknownCommonEmojisAreDropped) {
    auto c = EmojiCatalog::decode(R"({
      "source": "ignored", "common": ["b", "zz", "b", "a"],
      "groups": [{"name": "A", "emojis": [{"emoji": "a", "name": "one", "keywords": []},
                                          {"emoji": "b", "name": "two", "keywords": []}]},
                 {"name": "B", "emojis": [{"emoji": "b", "name": "again", "keywords": []},
                                          {"emoji": "c", "name": "three", "keywords": [], "skin": 1}]}]
    })");
    EXPECT_EQ(c.common, (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(c.groups.size(), 2u);
    EXPECT_EQ(emojis(c.groups[0].emojis), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(emojis(c.groups[1].emojis), (std::vector<std::string>{"c"}));
    EXPECT_EQ(emojis(c.search("two")), (std::vector<std::string>{"b"}));
}

} } // namespace
} // namespace mgkit
