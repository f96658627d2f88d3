// Markdown text into the block model: headings, lists and task lists, tables, code blocks
// (also nested ones), inline styles and links, autolinks, and raw HTML kept as plain text.
#include <gtest/gtest.h>

#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Markdown/MarkdownDocument.hpp"

namespace mgkit {
namespace {

using MdKind = MarkdownBlock::Kind;

MarkdownRun mdRun(std::string text, std::uint8_t style = MarkdownRun::plain, std::optional<std::string> link = {}) {
    return {std::move(text), style, std::move(link)};
}

TEST(MarkdownBlocks, HeadingsParagraphsAndInlineRuns) {
    auto b = Markdown::blocks("# Title\n\nSome *soft* and **bold**, `code`, ~~gone~~ and [a link](https://x.org/a).\n"
                              "Next line\n\n### Small\n\n---\n");
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].kind, MdKind::heading);
    EXPECT_EQ(b[0].level, 1);
    EXPECT_EQ(b[0].runs, MarkdownRuns{mdRun("Title")});
    EXPECT_EQ(b[1].kind, MdKind::paragraph);
    EXPECT_EQ(b[1].runs, (MarkdownRuns{mdRun("Some "), mdRun("soft", MarkdownRun::emphasis), mdRun(" and "),
                                       mdRun("bold", MarkdownRun::strong), mdRun(", "), mdRun("code", MarkdownRun::code),
                                       mdRun(", "), mdRun("gone", MarkdownRun::strike), mdRun(" and "),
                                       mdRun("a link", MarkdownRun::plain, "https://x.org/a"), mdRun(". Next line")}));
    EXPECT_EQ(b[2].level, 3);
    EXPECT_EQ(b[3].kind, MdKind::rule);
    // Styles add up.
    auto nested = Markdown::blocks("***both***");
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].runs, MarkdownRuns{mdRun("both", MarkdownRun::emphasis | MarkdownRun::strong)});
}

TEST(MarkdownBlocks, ListsAndTaskLists) {
    auto b = Markdown::blocks("3. three\n4. four\n\n- [x] done\n- [ ] open\n- plain\n");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].kind, MdKind::list);
    EXPECT_TRUE(b[0].ordered);
    EXPECT_EQ(b[0].start, 3);
    ASSERT_EQ(b[0].items.size(), 2u);
    EXPECT_EQ(b[0].items[1].blocks.at(0).runs, MarkdownRuns{mdRun("four")});
    EXPECT_FALSE(b[1].ordered);
    ASSERT_EQ(b[1].items.size(), 3u);
    EXPECT_EQ(b[1].items[0].checked, true);
    EXPECT_EQ(b[1].items[1].checked, false);
    EXPECT_EQ(b[1].items[2].checked, std::nullopt);
    EXPECT_EQ(b[1].items[0].blocks.at(0).runs, MarkdownRuns{mdRun("done")});
}

TEST(MarkdownBlocks, CodeBlocksKeepTheirCodeAlsoInsideListsAndQuotes) {
    auto b = Markdown::blocks("```swift extra\nlet a = 1\n\nlet b = <b>2</b>\n```\n\n- item\n\n  ```\n  nested\n  ```\n\n> quoted\n>\n>     indented code\n");
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].kind, MdKind::code);
    EXPECT_EQ(b[0].language, "swift");
    EXPECT_EQ(b[0].code, "let a = 1\n\nlet b = <b>2</b>");
    ASSERT_EQ(b[1].items.size(), 1u);
    ASSERT_EQ(b[1].items[0].blocks.size(), 2u);
    EXPECT_EQ(b[1].items[0].blocks[1].kind, MdKind::code);
    EXPECT_EQ(b[1].items[0].blocks[1].code, "nested");
    EXPECT_EQ(b[2].kind, MdKind::quote);
    ASSERT_EQ(b[2].blocks.size(), 2u);
    EXPECT_EQ(b[2].blocks[1].code, "indented code");
    EXPECT_EQ(b[2].blocks[1].language, "");
}

TEST(MarkdownBlocks, TablesWithAlignmentsAndWideOnesFlagged) {
    auto b = Markdown::blocks("| a | b | c |\n|:--|:-:|--:|\n| 1 | **2** | 3 |\n| 4 |\n");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].kind, MdKind::table);
    using A = MarkdownBlock::Align;
    EXPECT_EQ(b[0].alignments, (std::vector<A>{A::left, A::center, A::right}));
    ASSERT_EQ(b[0].header.size(), 3u);
    EXPECT_EQ(b[0].header[1], MarkdownRuns{mdRun("b")});
    ASSERT_EQ(b[0].rows.size(), 2u);
    EXPECT_EQ(b[0].rows[0][1], MarkdownRuns{mdRun("2", MarkdownRun::strong)});
    EXPECT_FALSE(b[0].isWide);
    auto many = Markdown::blocks("|1|2|3|4|5|6|\n|-|-|-|-|-|-|\n|a|b|c|d|e|f|\n");
    ASSERT_EQ(many.size(), 1u);
    EXPECT_TRUE(many[0].isWide);
    const std::string longCell(120, 'x');
    auto wide = Markdown::blocks("| a | b |\n|---|---|\n| " + longCell + " | y |\n");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_TRUE(wide[0].isWide);
}

TEST(MarkdownBlocks, AutolinksAndRawHtmlAsText) {
    auto b = Markdown::blocks("see https://example.com/x and www.example.org now\n\n<div onclick=\"x()\">hi</div>\n\nan <img src=x onerror=y> tag");
    ASSERT_EQ(b.size(), 3u);
    ASSERT_GE(b[0].runs.size(), 4u);
    EXPECT_EQ(b[0].runs[1], mdRun("https://example.com/x", MarkdownRun::plain, "https://example.com/x"));
    EXPECT_EQ(b[0].runs[3].link, "http://www.example.org");
    EXPECT_EQ(b[1].kind, MdKind::paragraph);
    EXPECT_EQ(b[1].runs, MarkdownRuns{mdRun("<div onclick=\"x()\">hi</div>")});
    EXPECT_EQ(Markdown::plainText(b[2].runs), "an <img src=x onerror=y> tag");
    EXPECT_FALSE(b[2].runs[0].link);
}

TEST(MarkdownBlocks, CrLfEndsLinesAndEmptyTextHasNoBlocks) {
    EXPECT_TRUE(Markdown::blocks("").empty());
    auto b = Markdown::blocks("```\r\na\r\nb\r\n```\r\n");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].code, "a\nb");
}

TEST(MarkdownBlocks, TheDocumentGivesQmlItsBlocks) {
    MarkdownDocument d;
    d.setText("# Hi\n\n- [x] a\n\n```\ncopy me\n```");
    const auto blocks = d.blocks();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].toMap()["kind"].toString(), "heading");
    EXPECT_EQ(blocks[0].toMap()["runs"].toList()[0].toMap()["text"].toString(), "Hi");
    const auto item = blocks[1].toMap()["items"].toList()[0].toMap();
    EXPECT_TRUE(item["isTask"].toBool());
    EXPECT_TRUE(item["checked"].toBool());
    EXPECT_EQ(blocks[2].toMap()["code"].toString(), "copy me");
}

} // namespace
} // namespace mgkit
