// Markdown text into the block model: headings, lists and task lists, tables, code blocks
// (also nested ones), inline styles and links, autolinks, and raw HTML kept as plain text.
#include <gtest/gtest.h>

#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Markdown/MarkdownDocument.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using MdKind = MarkdownBlock::Kind;

// Defaults to plain text without a link, so the expected runs below spell out only what differs.
MarkdownRun mdRun(std::string text, std::uint8_t style = MarkdownRun::plain, std::optional<std::string> link = {}) {
    return {std::move(text), style, std::move(link)};
}

TEST(MarkdownBlocks, HeadingsParagraphsAndInlineRuns) {
    auto b = Markdown::blocks("# Title\n\nSome *soft* and **bold**, `code`, ~~gone~~ and [a link](https://x.org/a).\n"
                              "Next line\n\n### Small\n\n---\n");
    // The size is asserted, not expected, because the indexing that follows would run past the end
    // if blocks were missing.
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].kind, MdKind::heading);
    EXPECT_EQ(b[0].level, 1);
    EXPECT_EQ(b[0].runs, MarkdownRuns{mdRun("Title")});
    EXPECT_EQ(b[1].kind, MdKind::paragraph);
    // A single line break inside a paragraph reads as a space and does not start a new run, hence
    // ". Next line" as one piece.
    EXPECT_EQ(b[1].runs, (MarkdownRuns{mdRun("Some "), mdRun("soft", MarkdownRun::emphasis), mdRun(" and "),
                                       mdRun("bold", MarkdownRun::strong), mdRun(", "), mdRun("code", MarkdownRun::code),
                                       mdRun(", "), mdRun("gone", MarkdownRun::strike), mdRun(" and "),
                                       mdRun("a link", MarkdownRun::plain, "https://x.org/a"), mdRun(". Next line")}));
    EXPECT_EQ(b[2].level, 3);
    EXPECT_EQ(b[3].kind, MdKind::rule);
    // Styles add up.
    auto nested = Markdown::blocks("***both***");
    ASSERT_EQ(nested.size(), 1u);
    // Styles are bits in one byte, so bold italic text is a single run with both bits set, not two
    // nested ones.
    EXPECT_EQ(nested[0].runs, MarkdownRuns{mdRun("both", MarkdownRun::emphasis | MarkdownRun::strong)});
}

TEST(MarkdownBlocks, ListsAndTaskLists) {
    // The change from numbers to bullets starts a second list. The first keeps its own start
    // number, 3, which the view needs to number the items.
    auto b = Markdown::blocks("3. three\n4. four\n\n- [x] done\n- [ ] open\n- plain\n");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].kind, MdKind::list);
    EXPECT_TRUE(b[0].ordered);
    EXPECT_EQ(b[0].start, 3);
    ASSERT_EQ(b[0].items.size(), 2u);
    EXPECT_EQ(b[0].items[1].blocks.at(0).runs, MarkdownRuns{mdRun("four")});
    EXPECT_FALSE(b[1].ordered);
    ASSERT_EQ(b[1].items.size(), 3u);
    // The checked value has three states: true, false, and none for an item that is no task. A
    // plain truth test would mix up the last two.
    EXPECT_EQ(b[1].items[0].checked, true);
    EXPECT_EQ(b[1].items[1].checked, false);
    EXPECT_EQ(b[1].items[2].checked, std::nullopt);
    EXPECT_EQ(b[1].items[0].blocks.at(0).runs, MarkdownRuns{mdRun("done")});
}

TEST(MarkdownBlocks, CodeBlocksKeepTheirCodeAlsoInsideListsAndQuotes) {
    // Covers a fenced block at the top level, one indented inside a list item, and an indented
    // block inside a quote. Each must come out without the indentation or markers around it.
    auto b = Markdown::blocks("```swift extra\nlet a = 1\n\nlet b = <b>2</b>\n```\n\n- item\n\n  ```\n  nested\n  ```\n\n> quoted\n>\n>     indented code\n");
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].kind, MdKind::code);
    // Only the first word after the fence is the language; "extra" is dropped.
    EXPECT_EQ(b[0].language, "swift");
    // The blank line and the tags stay exactly as written, while the line break before the closing
    // fence is not part of the code.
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
    // The last row has one cell for three columns and must still count as a row.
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
    // Six columns of single characters are already wide, while the three columns above are not.
    auto many = Markdown::blocks("|1|2|3|4|5|6|\n|-|-|-|-|-|-|\n|a|b|c|d|e|f|\n");
    ASSERT_EQ(many.size(), 1u);
    EXPECT_TRUE(many[0].isWide);
    const std::string longCell(120, 'x');
    // Two columns are enough to be wide when one cell holds 120 characters, so the flag depends on
    // the text as well as on the column count.
    auto wide = Markdown::blocks("| a | b |\n|---|---|\n| " + longCell + " | y |\n");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_TRUE(wide[0].isWide);
}

TEST(MarkdownBlocks, AutolinksAndRawHtmlAsText) {
    auto b = Markdown::blocks("see https://example.com/x and www.example.org now\n\n<div onclick=\"x()\">hi</div>\n\nan <img src=x onerror=y> tag");
    ASSERT_EQ(b.size(), 3u);
    // The runs alternate between text and links, so the two links sit at index 1 and 3.
    ASSERT_GE(b[0].runs.size(), 4u);
    EXPECT_EQ(b[0].runs[1], mdRun("https://example.com/x", MarkdownRun::plain, "https://example.com/x"));
    EXPECT_EQ(b[0].runs[3].link, "http://www.example.org");
    EXPECT_EQ(b[1].kind, MdKind::paragraph);
    EXPECT_EQ(b[1].runs, MarkdownRuns{mdRun("<div onclick=\"x()\">hi</div>")});
    // Compared as joined text, so it does not matter into how many runs the tag was split.
    EXPECT_EQ(Markdown::plainText(b[2].runs), "an <img src=x onerror=y> tag");
    EXPECT_FALSE(b[2].runs[0].link);
}

TEST(MarkdownBlocks, CrLfEndsLinesAndEmptyTextHasNoBlocks) {
    EXPECT_TRUE(Markdown::blocks("").empty());
    // The carriage returns must vanish from the code too, or they would end up in what is copied.
    auto b = Markdown::blocks("```\r\na\r\nb\r\n```\r\n");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].code, "a\nb");
}

// How deep quotes and lists go inside each other, and the innermost block.
std::pair<int, const MarkdownBlock*> deepest(const std::vector<MarkdownBlock>& blocks) {
    // Follows one path only: the first top-level block, then the first item of each list and the
    // last block at each level. The pointer returned points into the caller's vector, which has to
    // outlive it.
    int depth = 0;
    const MarkdownBlock* b = blocks.empty() ? nullptr : &blocks.front();
    while (b && (b->kind == MdKind::quote || b->kind == MdKind::list)) {
        ++depth;
        // Both choices name existing vectors, so the reference makes no copy and the pointer taken
        // from it stays valid. A list without items falls back to its own blocks.
        const auto& inner = b->kind == MdKind::quote ? b->blocks : (b->items.empty() ? b->blocks : b->items.front().blocks);
        // The last block is taken because a nested list comes after the text of its item: "- level
        // 0" holds first a paragraph and then the list of level 1.
        b = inner.empty() ? nullptr : &inner.back();
    }
    return {depth, b};
}

// Run on a thread with a small stack, so a builder that recurses per level fails here however
// large the main thread's stack is.
template <class F> void onSmallStack(F f) {
    std::unique_ptr<QThread> t(QThread::create(f));
    // The stack size only takes effect if it is set before the thread starts.
    t->setStackSize(256 * 1024);
    t->start();
    // Waits up to a minute, so whatever the function captured by reference is finished before the
    // caller reads it. A failed assertion returns from this helper only, not from the test calling
    // it.
    ASSERT_TRUE(t->wait(60000));
}

TEST(MarkdownBlocks, NestingThousandsDeepStopsAtTheLimitAndShowsTheRestAsText) {
    struct Case {
        const char* name;
        std::string text;
        const char* innermost;
    };
    // 5000 quote levels on a single line.
    std::string quotes = std::string(5000, '>') + " deep down\n";
    std::string list;
    // Each level is indented two more spaces than its parent, so level 3 starts after 6 spaces.
    // That is what makes it a child and not a sibling.
    for (int i = 0; i < 600; ++i) list += std::string(std::size_t(i) * 2, ' ') + "- level " + std::to_string(i) + "\n";
    std::string mixed;
    // Every round adds a quote and a list, which makes 4000 levels in one line.
    for (int i = 0; i < 2000; ++i) mixed += "> - ";
    mixed += "bottom\n";
    // Depth in inline styles instead of blocks: this one stays a paragraph at the top, so its
    // block depth is 0.
    std::string emphasis = std::string(6000, '*') + "shout" + std::string(6000, '*');
    const std::vector<Case> cases{{"quotes", quotes, "deep down"}, {"list", list, "level 599"}, {"mixed", mixed, "bottom"},
                                  {"emphasis", emphasis, "shout"}};
    for (const auto& c : cases) {
        // Declared outside the thread's function so that the results outlive it and can be checked
        // here.
        std::vector<MarkdownBlock> b;
        QVariantList v;
        onSmallStack([&] {
            b = Markdown::blocks(c.text);
            v = Markdown::toVariant(b);
        });
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(b.empty());
        ASSERT_FALSE(v.isEmpty());
        const auto [depth, inner] = deepest(b);
        EXPECT_LE(depth, Markdown::maxNesting);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->kind, MdKind::paragraph);
        // Text past the limit must still be there, so the innermost words are searched for in the
        // last paragraph.
        EXPECT_NE(Markdown::plainText(inner->runs).find(c.innermost), std::string::npos);
        // Destroying nested blocks and variants goes level by level as well, so it has to fit the
        // small stack just like building them.
        onSmallStack([&] { b.clear(); v.clear(); });
    }
    // The blocks need a name of their own, because the pointer found next points into them.
    const auto listBlocks = Markdown::blocks(list);
    const auto [depth, inner] = deepest(listBlocks);
    EXPECT_EQ(depth, Markdown::maxNesting);
    // The levels past the limit are one paragraph with a line each.
    const auto text = Markdown::plainText(inner->runs);
    // The 600 - maxNesting levels left over give as many lines, and lines joined together have one
    // break fewer than there are lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 600 - Markdown::maxNesting - 1);
}

TEST(MarkdownBlocks, HugeTablesShowAPartAndCountTheRest) {
    // Every cell reads "row.column", so the check of the first cell for "0.0" shows that the start
    // of the table was kept and not some later part.
    const auto tableOf = [](int rows, int columns) {
        std::string t = "|";
        for (int c = 0; c < columns; ++c) t += " h" + std::to_string(c) + " |";
        t += "\n|";
        for (int c = 0; c < columns; ++c) t += "---|";
        t += "\n";
        for (int r = 0; r < rows; ++r) {
            t += "|";
            for (int c = 0; c < columns; ++c) t += " " + std::to_string(r) + "." + std::to_string(c) + " |";
            t += "\n";
        }
        return t;
    };
    struct Case {
        int rows, columns;
        std::size_t shownRows, shownColumns;
        const char* more;
    };
    // Rows are cut by a row limit and a cell limit, whichever is lower. 1000 rows of 3 hit the row
    // limit, which leaves 200 and counts 800. For 300x100 the columns are cut first, and the cells
    // are then divided by the 40 columns shown: 50 rows stay and 250 are counted. Dividing by all
    // 100 columns would keep far fewer.
    const std::vector<Case> cases{{2000, 30, Markdown::maxTableCells / 30, 30, "1,934 more rows"},
                                  {150, 3, 150, 3, ""},
                                  {1000, 3, Markdown::maxTableRows, 3, "800 more rows"},
                                  {5, 41, 5, Markdown::maxTableColumns, "1 more column"},
                                  {300, 100, Markdown::maxTableCells / Markdown::maxTableColumns, Markdown::maxTableColumns, "250 more rows and 60 more columns"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        auto b = Markdown::blocks(tableOf(c.rows, c.columns));
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].rows.size(), c.shownRows);
        EXPECT_EQ(b[0].header.size(), c.shownColumns);
        EXPECT_EQ(b[0].alignments.size(), c.shownColumns);
        for (const auto& row : b[0].rows) EXPECT_LE(row.size(), c.shownColumns);
        // Shown and counted rows must add up to the source, whichever limit applied.
        EXPECT_EQ(b[0].rows.size() + b[0].moreRows, std::size_t(c.rows));
        EXPECT_EQ(Markdown::moreText(b[0]).toStdString(), c.more);
        EXPECT_EQ(Markdown::toVariant(b)[0].toMap()["moreText"].toString().toStdString(), c.more);
        // The first rows are the ones shown, in order.
        EXPECT_EQ(b[0].rows.front().front(), MarkdownRuns{mdRun("0.0")});
    }
}

TEST(MarkdownBlocks, LongTextsAreCutIntoPiecesAndPastTheShownPartCounted) {
    // One line of 100 KB: paragraphs of at most maxBlockBytes that read as the line.
    std::string line;
    // The é takes two bytes, so a cut made at a plain byte count could fall in the middle of it.
    for (int i = 0; line.size() < 100 * 1024; ++i) line += "word" + std::to_string(i) + " é ";
    auto b = Markdown::blocks(line);
    ASSERT_GE(b.size(), 100 * 1024 / Markdown::maxBlockBytes);
    std::string joined;
    for (const auto& p : b) {
        EXPECT_EQ(p.kind, MdKind::paragraph);
        EXPECT_LE(Markdown::plainText(p.runs).size(), Markdown::maxBlockBytes);
        // A character cut in half would turn into a replacement character on the way through
        // QString and no longer compare equal.
        EXPECT_TRUE(QString::fromStdString(Markdown::plainText(p.runs)).toStdString() == Markdown::plainText(p.runs));
        joined += Markdown::plainText(p.runs);
    }
    while (joined.ends_with(' ')) joined.pop_back();
    while (line.ends_with(' ')) line.pop_back();
    // Both sides lose their trailing spaces first, since the built line ends in one and a
    // paragraph does not keep it.
    EXPECT_EQ(joined, line);

    // A code block of 100 KB: pieces of whole lines that copy as the code.
    std::string code;
    for (int i = 0; code.size() < 100 * 1024; ++i) code += "let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    // The last line break goes, because the block's code does not include the one before the
    // closing fence.
    code.pop_back();
    auto c = Markdown::blocks("```js\n" + code + "\n```\n");
    ASSERT_GT(c.size(), 1u);
    std::string copied;
    for (const auto& p : c) {
        EXPECT_EQ(p.kind, MdKind::code);
        EXPECT_EQ(p.language, "js");
        EXPECT_LE(p.code.size(), Markdown::maxBlockBytes);
        // The line break at a cut belongs to neither piece, so it is put back between them here.
        copied += (copied.empty() ? "" : "\n") + p.code;
    }
    EXPECT_EQ(copied, code);

    // 3 MB of paragraphs: the first part shown, the rest a count of its characters.
    std::string prose;
    while (prose.size() < 3u << 20) prose += "Some prose, in lines.\nAnother line.\n\n";
    auto big = Markdown::blocks(prose);
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(big.back().kind, MdKind::omitted);
    // The prose is plain ASCII, so its byte sizes can be compared directly with the count of
    // omitted characters.
    std::size_t shown = 0;
    for (const auto& p : big) shown += Markdown::plainText(p.runs).size();
    EXPECT_LE(shown, Markdown::maxShownBytes);
    // The count is held from both sides: no more than the limit is shown, with 100 characters of
    // slack for the breaks between paragraphs, and at least half of the limit is used.
    EXPECT_GT(big.back().omitted, prose.size() - Markdown::maxShownBytes - 100);
    EXPECT_LE(big.back().omitted, prose.size() - Markdown::maxShownBytes / 2);
    const auto last = Markdown::toVariant(big).back().toMap();
    EXPECT_EQ(last["kind"].toString(), "omitted");
    EXPECT_TRUE(last["text"].toString().endsWith(" more characters of this message are not shown.")) << last["text"].toString().toStdString();
    // A text of exactly the limit is shown whole; only going past it adds the omitted block.
    EXPECT_NE(Markdown::blocks(std::string(Markdown::maxShownBytes, 'x')).back().kind, MdKind::omitted);
}

TEST(MarkdownBlocks, ALongTextIsBuiltOffTheCallingThreadAndItsRowsComeInSlices) {
    // Each paragraph starts with the given word, so the first block tells which of the three texts
    // was built.
    const auto prose = [](const std::string& word, std::size_t bytes) {
        std::string out;
        while (out.size() < bytes) out += word + " in a paragraph of its own.\n\n";
        return QString::fromStdString(out);
    };
    MarkdownDocument d;
    QSignalSpy changed(&d, &MarkdownDocument::changed);
    const auto first = prose("first", 100 * 1024);
    d.setText(first);
    // Nothing was built on this thread: the blocks come back queued.
    EXPECT_TRUE(d.isBuilding());
    EXPECT_TRUE(d.blocks().isEmpty());
    // No signal yet either, since the result can only arrive once the event loop runs.
    EXPECT_EQ(changed.count(), 0);
    // Texts set while it builds: only the newest is built next.
    d.setText(prose("second", 150 * 1024));
    const auto newest = prose("third", 120 * 1024);
    d.setText(newest);
    // Waiting this way runs the event loop, which delivers the queued blocks; a blocking sleep
    // would never see the build end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isBuilding(); }, 30000));
    const auto blocks = d.blocks();
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_TRUE(blocks[0].toMap()["html"].toString().startsWith("third")) << blocks[0].toMap()["html"].toString().toStdString();
    // Three texts were set, but the second was replaced before its turn, so at most the first and
    // the third are reported.
    EXPECT_LE(changed.count(), 2);
    // The view's model fills a slice at a time until it holds every block.
    auto* model = d.model();
    // Right after the build the model holds only its first slice, so code that needs all blocks
    // has to ask the document and not the model.
    EXPECT_LT(model->rowCount(), blocks.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == blocks.size(); }, 30000));
    EXPECT_EQ(model->index(int(blocks.size()) - 1).data(Qt::UserRole + 1), blocks.back());
    // A short text after it is built at once again.
    d.setText("# short");
    // Checked without waiting: a short text must be ready when setText returns, with the model's
    // old rows already replaced.
    ASSERT_EQ(d.blocks().size(), 1);
    EXPECT_EQ(model->rowCount(), 1);
}

TEST(MarkdownBlocks, ADocumentBuildsASharedSourceAsItGrowsAndItsTextOnlyWithoutOne) {
    MarkdownDocument d;
    QSignalSpy changed(&d, &MarkdownDocument::changed);
    SharedText reply("# Hi\n\nfirst");
    // Set before the source, this text is kept aside and must come back once the source is removed
    // at the end.
    d.setText("ignored while a source is set");
    d.setSource(QVariant::fromValue(reply));
    ASSERT_EQ(d.blocks().size(), 2);
    EXPECT_EQ(d.blocks()[0].toMap()["kind"].toString(), "heading");
    // The same length of the same buffer again: nothing to build.
    const int before = changed.count();
    // The count is taken just before, as the earlier calls may have reported changes of their own.
    d.setSource(QVariant::fromValue(reply));
    EXPECT_EQ(changed.count(), before);
    reply += "\n\nsecond";
    // Growing the buffer is not enough for new blocks; the source is handed over again each time
    // to have the new length built.
    d.setSource(QVariant::fromValue(reply));
    ASSERT_EQ(d.blocks().size(), 3);
    // Megabytes go to the pool as a text of their own, while the buffer keeps growing here.
    std::string more;
    while (more.size() < 200 * 1024) more += "\n\nmore of a long reply";
    reply += more;
    d.setSource(QVariant::fromValue(reply));
    EXPECT_TRUE(d.isBuilding());
    reply += "\n\nlast";
    // The buffer grows and is set again during the build. The final blocks must end with this
    // newest part, not with the text the running build was given.
    d.setSource(QVariant::fromValue(reply));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isBuilding(); }, 30000));
    EXPECT_EQ(d.blocks().back().toMap()["html"].toString(), "last");
    // Without a source the text is built again.
    d.setSource(QVariant());
    // One block instead of the long reply: nothing of the source may remain once it is gone.
    ASSERT_EQ(d.blocks().size(), 1);
    EXPECT_EQ(d.blocks()[0].toMap()["html"].toString(), "ignored while a source is set");
}

// What a copy of a whole block takes, as its text items would give it: items after their markers
// (none for a task), a table's cells tab-separated with empty ones keeping their place.
TEST(MarkdownBlocks, ABlocksCopyIsTheTextItsItemsShow) {
    // Numbered items copy with their number and bullets with a dot. A second paragraph in an item
    // gets no marker, and a rule copies as nothing. In the table the row "1, empty" becomes "1", a
    // tab and no more, so columns still line up when pasted.
    const struct {
        const char* markdown;
        const char* copy;
    } cases[] = {
        {"Some *soft* and `code`,\nnext line.", "Some soft and code, next line."},
        {"## A title", "A title"},
        {"```sh\nmake all\n```", "make all"},
        {"- Install\n- Restart", "\u2022 Install\n\u2022 Restart"},
        {"3. third\n4. fourth\n\n   more of it", "3. third\n4. fourth\nmore of it"},
        {"- [x] done\n- [ ] open", "done\nopen"},
        {"> quoted\n>\n> - in a list", "quoted\n\u2022 in a list"},
        {"| a | b |\n|---|---|\n| 1 | |\n| | 4 |", "a\tb\n1\t\n\t4"},
        {"---", ""},
    };
    for (const auto& c : cases) {
        const auto b = Markdown::blocks(c.markdown);
        // Each sample must be exactly one block, since only the first one is copied.
        ASSERT_EQ(b.size(), 1u) << c.markdown;
        EXPECT_EQ(Markdown::copyText(b[0]).toStdString(), c.copy) << c.markdown;
    }
    // The document's whole copy joins its blocks' copies a line each, leaving out those without text.
    MarkdownDocument document;
    document.setText("First.\n\n---\n\n- one\n\n```\ncode\n```");
    // The rule between the paragraph and the list has no text, and skipping it avoids an empty
    // line in the copy.
    EXPECT_EQ(document.copyText().toStdString(), "First.\n\u2022 one\ncode");
    // The index counts all blocks, including the rule without text: 0 is the paragraph, 1 the
    // rule, 2 the list.
    EXPECT_EQ(document.copyText(2).toStdString(), "\u2022 one");
    // An index past the last block gives an empty text and not an error.
    EXPECT_EQ(document.copyText(7).toStdString(), "");
}

TEST(MarkdownBlocks, TheDocumentGivesQmlItsBlocks) {
    MarkdownDocument d;
    d.setText("# Hi\n\n- [x] a\n\n```\ncopy me\n```");
    const auto blocks = d.blocks();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].toMap()["kind"].toString(), "heading");
    EXPECT_EQ(blocks[0].toMap()["html"].toString(), "Hi");
    // The view gets ready-made html in place of the runs, which stay on the C++ side.
    EXPECT_FALSE(blocks[0].toMap().contains("runs"));
    const auto item = blocks[1].toMap()["items"].toList()[0].toMap();
    // The three-state checked value is split into two flags here, so QML can tell an open task
    // from an item that is no task.
    EXPECT_TRUE(item["isTask"].toBool());
    EXPECT_TRUE(item["checked"].toBool());
    EXPECT_EQ(blocks[2].toMap()["code"].toString(), "copy me");
}

} } // namespace
} // namespace mgkit
