#pragma once
// Markdown text (GitHub's flavour: tables, task lists, strikethrough, autolinks) as our own block
// model: headings, paragraphs, lists with their items, quotes, code blocks with their code for
// copying, tables flagged when too wide to fit, rules. Inline text is a list of runs, each with
// its style and its link. Raw HTML is kept as plain text; nothing here interprets it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QVariantList>

namespace mgkit {

struct MarkdownRun {
    enum Style : std::uint8_t { plain = 0, emphasis = 1, strong = 2, code = 4, strike = 8 };
    std::string text;
    std::uint8_t style = plain;
    std::optional<std::string> link;
    friend bool operator==(const MarkdownRun&, const MarkdownRun&) = default;
};

using MarkdownRuns = std::vector<MarkdownRun>;

struct MarkdownBlock {
    enum class Kind : std::uint8_t { paragraph, heading, code, quote, list, table, rule, omitted };
    enum class Align : std::uint8_t { none, left, center, right };
    struct Item {
        std::optional<bool> checked; // set for task items
        std::vector<MarkdownBlock> blocks;
        friend bool operator==(const Item&, const Item&) = default;
    };

    Kind kind = Kind::paragraph;
    MarkdownRuns runs;                  // paragraph, heading
    int level = 0;                      // heading: 1 to 6
    std::string code;                   // code: the text the copy button copies
    std::string language;               // code: the fence's first word
    std::vector<MarkdownBlock> blocks;  // quote
    bool ordered = false;               // list
    int start = 1;                      // list: number of the first item
    std::vector<Item> items;            // list
    std::vector<Align> alignments;      // table: one per column
    std::vector<MarkdownRuns> header;   // table: the header row's cells
    std::vector<std::vector<MarkdownRuns>> rows; // table: body rows
    bool isWide = false;                // table: scrolls sideways
    std::size_t moreRows = 0;           // table: body rows past the shown ones
    std::size_t moreColumns = 0;        // table: columns past the shown ones
    std::size_t omitted = 0;            // omitted: characters of the text past the shown part

    friend bool operator==(const MarkdownBlock&, const MarkdownBlock&) = default;
};

namespace Markdown {

// A table wider than this many columns, or whose widest cells add up to more characters than
// this, is shown in a sideways scroller.
inline constexpr std::size_t wideColumns = 5;
inline constexpr std::size_t wideCharacters = 100;
// Quotes and lists inside each other up to this depth are blocks; deeper ones read as the text
// they hold, so a text nested thousands deep builds neither a deep model nor a deep view.
inline constexpr int maxNesting = 12;
// A table shows at most this many columns, and body rows up to the cell budget (at least ten,
// at most maxTableRows); the rest is counted for a "N more rows" line.
inline constexpr std::size_t maxTableColumns = 40;
inline constexpr std::size_t maxTableRows = 200;
inline constexpr std::size_t maxTableCells = 2000;
// Of a text, the first maxShownBytes are shown; a last block of kind `omitted` counts the
// characters left out. A paragraph, heading or code block longer than maxBlockBytes is shown as
// several, so no one text item lays out more than that.
inline constexpr std::size_t maxShownBytes = 1u << 20;
inline constexpr std::size_t maxBlockBytes = 16u << 10;

std::vector<MarkdownBlock> blocks(std::string_view text);
// Where a text longer than `max` bytes is cut: after a space or line end in its second half,
// else at a character's end.
std::size_t cutAt(std::string_view text, std::size_t max);
// The plain text of runs, as copied or read aloud.
std::string plainText(const MarkdownRuns& runs);
// Runs as the rich text a text item draws: every character of the source escaped, so raw HTML
// in agent text shows as text; a link becomes an anchor only when it may be opened (web and
// mail addresses), otherwise its text stays plain.
QString richText(const MarkdownRuns& runs);
// A block's text as a copy of the whole block takes it from its text items: paragraphs and
// items a line each (an item after its marker), a table's cells tab-separated, a row a line.
QString copyText(const MarkdownBlock& block);
// How many body rows a table shows when it shows `columns` columns.
std::size_t shownTableRows(std::size_t columns);
// "1,950 more rows and 10 more columns" under a table shown in part; empty when it is whole.
QString moreText(std::size_t moreRows, std::size_t moreColumns);
QString moreText(const MarkdownBlock& table);
// The blocks as QML takes them: a list of maps with the field names above, text as rich text
// ("html", "headerHtml", "rowsHtml") and not as runs. Every map becomes script objects in each
// view that holds it, kept and visited by the script engine's collector: a run a map would make
// thousands of them for one long reply.
QVariantList toVariant(const std::vector<MarkdownBlock>& blocks);

} // namespace Markdown

} // namespace mgkit
