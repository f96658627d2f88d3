/*
 * Checks how the composer finds a slash command or a friend mention in a draft, ranks what fits it
 * and writes the choice back, and which media a chat lists. Both query tests run a table of texts
 * and cursors through the static at(), then try matches() and complete() on queries of their own.
 * Ranges are start and end, the end not included, so "@bu" in "ask @bu" is 4 to 7. The media test
 * builds one nested transcript and compares the whole resulting list, order included.
 */
#include <gtest/gtest.h>

#include "MGKit/Chat/ChatMedia.hpp"
#include "MGKit/Chat/ComposerQueries.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace prompt = mg_proto::domain::prompt;

AvailableCommand command(std::string name) { return AvailableCommand{std::move(name), "", std::nullopt}; }
std::vector<std::string> names(const std::vector<AvailableCommand>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.name);
    return out;
}

TEST(SlashCommandQuery, FindsTheNameAtTheStart) {
    struct Case {
        const char* text;
        std::optional<qsizetype> cursor;
        std::optional<SlashCommandQuery> query;
    };
    // Without a cursor the end of the text counts, so "/review the code" gives nothing there,
    // being past the command word. Cursor 3 lies inside the word and yields all of "review", not
    // just the part before the cursor. Cursor 0 stands before the slash and finds nothing.
    const Case cases[] = {
        {"/rev", std::nullopt, SlashCommandQuery{"rev", {0, 4}}},
        {"/review the code", std::nullopt, std::nullopt},
        {"/review the code", 3, SlashCommandQuery{"review", {0, 7}}},
        {"/review the code", 0, std::nullopt},
        {"hello /rev", std::nullopt, std::nullopt},
        {"/", std::nullopt, SlashCommandQuery{"", {0, 1}}},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SlashCommandQuery::at(c.text, c.cursor), c.query) << c.text;

    const std::vector<AvailableCommand> all = {command("init"), command("preview"), command("review")};
    // Case is ignored and a name that starts with the query goes before one that only contains it,
    // so "review" overtakes "preview" although the list has them the other way round.
    EXPECT_EQ(names(SlashCommandQuery{"Rev", {}}.matches(all)), (std::vector<std::string>{"review", "preview"}));
    EXPECT_EQ(names(SlashCommandQuery{"", {}}.matches(all)), (std::vector<std::string>{"init", "preview", "review"}));

    auto q = SlashCommandQuery::at("/rev something", 2);
    ASSERT_TRUE(q);
    // The space already after "/rev" is used, not doubled: "/review" takes 7 characters and the
    // cursor lands behind that space, at 8.
    EXPECT_EQ(q->complete(command("review"), "/rev something"), (Completion{"/review something", 8}));
}

TEST(FriendMentionQuery, FindsTheHandleAroundTheCursor) {
    struct Case {
        const char* text;
        std::optional<qsizetype> cursor;
        std::optional<FriendMentionQuery> query;
    };
    // Unlike a slash command, a mention is cut at the cursor: in "@builder" with cursor 7 the
    // query is "bu", while the range still covers the whole handle up to 12. An @ straight after a
    // letter starts no mention, one after a line break does, and cursor 99 is pulled back to the
    // end.
    const Case cases[] = {
        {"ask @bu", std::nullopt, FriendMentionQuery{"bu", {4, 7}}},
        {"ask @builder", 7, FriendMentionQuery{"bu", {4, 12}}},
        {"a@b", std::nullopt, std::nullopt},
        {"@", std::nullopt, FriendMentionQuery{"", {0, 1}}},
        {"@\u00e9", std::nullopt, std::nullopt},
        {"bu", std::nullopt, std::nullopt},
        {"x\n@me", 99, FriendMentionQuery{"me", {2, 5}}},
    };
    for (const auto& c : cases) EXPECT_EQ(FriendMentionQuery::at(QString::fromUtf8(c.text), c.cursor), c.query) << c.text;

    const QStringList handles = {"abu", "Bud", "builder", "zed"};
    // A capital in the query is ignored but one in a handle is not, so "Bud" is left out here and
    // appears only for the empty query.
    EXPECT_EQ((FriendMentionQuery{"Bu", {}}.matches(handles)), (QStringList{"builder", "abu"}));
    EXPECT_EQ((FriendMentionQuery{"", {}}.matches(handles)), handles);

    auto q = FriendMentionQuery::at("ask @bu tomorrow", 7);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->complete("builder", "ask @bu tomorrow"), (Completion{"ask @builder tomorrow", 13}));
    // Positions count user-perceived characters: an emoji before the mention is one.
    auto e = FriendMentionQuery::at(QString::fromUtf8("\U0001F44B\U0001F3FD @b"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->range, (TextRange{2, 4}));
    // Counted as emoji 1, space 1, "@bo" 3, plus a space added because the text ended there: 6.
    EXPECT_EQ(e->complete("bo", QString::fromUtf8("\U0001F44B\U0001F3FD @b")).cursor, 6);
}

TEST(ChatMedia, ItemsInTranscriptOrderThenQueued) {
    auto isVideo = [](const std::string& id) { return id.starts_with("vid"); };
    EXPECT_TRUE(ChatMedia::items({}, {}, isVideo).empty());

    SubagentEntry inner;
    inner.id = "inner";
    inner.entries = {MediaEntry{"m2", "a-inner", "image/png", {}}};
    SubagentEntry outer;
    outer.id = "outer";
    outer.entries = {ChatEntry(inner)};
    // Text, doc.pdf and the declined prompt's image must not show up. The file "vid1" is kept
    // because isVideo accepts its id, while "clip" is a video by its media type alone. "a-inner"
    // sits two subagents deep and takes the place of the outer entry.
    std::vector<ChatEntry> entries = {
        entry::User{"u1", {prompt::Image{"img"}, prompt::Text{"look"}, prompt::File{"doc.pdf"}, prompt::File{"vid1"}}},
        MediaEntry{"m1", "clip", "video/quicktime", {}},
        ChatEntry(outer),
        entry::DeclinedPrompt{"d", {prompt::Image{"declined"}}},
        MediaEntry{"m3", "pic", "image/png", {}},
    };
    std::vector<QueuedPrompt> queued = {QueuedPrompt{"q", {prompt::Image{"queued"}}}};
    EXPECT_EQ(ChatMedia::items(entries, queued, isVideo),
              (std::vector<ChatMediaItem>{{"img", false, {}}, {"vid1", true, {}}, {"clip", true, {}}, {"a-inner", false, {}},
                                          {"pic", false, {}}, {"queued", false, {}}}));
}

} } // namespace
} // namespace mgkit
