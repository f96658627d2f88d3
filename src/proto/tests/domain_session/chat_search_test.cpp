/*
 * Checks how a chat search result is cut into a snippet, split into pages and written as JSON. The
 * snippet cases use generated text whose words are five characters wide, so the expected excerpt
 * can be worked out from the match position. The paging cases number their hits, so the first hit
 * of a page reveals its offset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mg_proto/domain/chat_search.hpp"

namespace { namespace MG_UNITY_ID {

namespace json = mg_proto::json;
namespace domain = mg_proto::domain;

// n characters: "w000 w001 ..." style words of five characters each, so positions are easy to count.
std::string words(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; out.size() < n; ++i) {
        // Adding 1000 and dropping the first digit pads the number to three digits: 7 becomes
        // "1007", then "007". This holds up to i = 999, which is 5000 characters.
        std::string w = "w" + std::to_string(1000 + i).substr(1) + " ";
        out += w;
    }
    // The loop may overshoot by part of a word: words(12) collects 15 characters and is cut to
    // "w000 w001 w0".
    out.resize(n);
    return out;
}

std::string repeat(std::string_view part, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += part;
    return out;
}

TEST(ChatSearch, Snippets) {
    const std::string ellipsis = "\u2026";
    const std::string hundred = words(100);
    const std::string three_hundred = words(300);
    // The excerpt starts 40 characters before the match and spans at most 140. A match at 41
    // starts at 1 and needs a leading ellipsis; one at 40 starts at 0 and needs none. There the
    // last of the 140 characters, at index 139, is a blank and is trimmed, leaving 139.
    struct Case {
        const char* name;
        std::string text;
        std::size_t match;
        std::string snippet;
    } cases[] = {
        {"whole short prompt", "  line one\n\nline   two ", 3, "line one line two"},
        {"match at 10 of 100", hundred, 10, words(99)},
        {"match at 41 of 300", three_hundred, 41, ellipsis + three_hundred.substr(1, 140) + ellipsis},
        {"match at 40 of 300", three_hundred, 40, three_hundred.substr(0, 139) + ellipsis},
        {"excerpt reaching the end", three_hundred, 290, ellipsis + "w050 w051 w052 w053 w054 w055 w056 w057 w058 w059"},
        // Characters, not bytes: 45 two-byte letters, match at the last one.
        {"counts characters", repeat("\u00e9", 45), 44, ellipsis + repeat("\u00e9", 41)},
        {"no-break spaces separate words", "a\u00a0\u00a0b\u2003c", 0, "a b c"},
    };
    for (const auto& c : cases) {
        // words(99) is the 100-character text without its closing blank.
        EXPECT_EQ(domain::search_snippet(c.text, c.match), c.snippet) << c.name;
    }
}

TEST(ChatSearch, Paging) {
    std::vector<domain::ChatSearchHit> all;
    for (int i = 0; i < 25; ++i) all.push_back({"s" + std::to_string(i), std::nullopt, domain::ChatSearchField::User, i, "x"});
    // An offset past the end gives an empty page with nothing more to come, whereas a limit of 0
    // at the start gives no hits but still reports more.
    struct Case {
        std::size_t offset, limit, hits;
        bool more;
    } cases[] = {{0, 20, 20, true}, {20, 20, 5, false}, {25, 20, 0, false}, {40, 5, 0, false},
                 {0, 25, 25, false}, {24, 1, 1, false}, {0, 0, 0, true}};
    for (const auto& c : cases) {
        auto page = domain::search_page(all, c.offset, c.limit);
        EXPECT_EQ(page.hits.size(), c.hits) << c.offset << "+" << c.limit;
        EXPECT_EQ(page.hasMore, c.more) << c.offset << "+" << c.limit;
        // Calling front() on an empty vector is undefined, so empty pages skip this check.
        if (!page.hits.empty()) {
            EXPECT_EQ(page.hits.front().sessionId, "s" + std::to_string(c.offset));
        }
    }
}

TEST(ChatSearch, WrittenForm) {
    EXPECT_EQ(json::to_text(json::to_value(domain::ChatSearchPage{})), R"({"hits":[],"hasMore":false})");
    domain::ChatSearchPage page{{{"s1", std::nullopt, domain::ChatSearchField::Title, std::nullopt, "Fix build"},
                                 {"s2", "w1", domain::ChatSearchField::Agent, 12, "\u2026done"}},
                                true};
    EXPECT_EQ(json::to_text(json::to_value(page)),
              R"({"hits":[{"sessionId":"s1","workspaceId":null,"field":"title","seq":null,"snippet":"Fix build"},)"
              R"({"sessionId":"s2","workspaceId":"w1","field":"agent","seq":12,"snippet":"…done"}],"hasMore":true})");
}

} } // namespace
