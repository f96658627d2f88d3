/*
 * Parses Markdown with cmark-gfm into MarkdownBlock values and turns those into variants for the
 * views or into plain text for copying. blocks() cuts an overlong text, feeds the parser and hands
 * the document to blocksOf, which walks the containers while leaf, table and runsOf read their
 * contents and addLeaf splits the long ones. The cmark nodes live only until blocks() returns, so
 * their text is copied out. Runs hold unescaped text; escaping and the choice of which links open
 * happen in richText, on the way to toVariant.
 */
#include "MGKit/Markdown/MarkdownBlocks.hpp"

#include <algorithm>
#include <memory>
#include <mutex>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include "MGKit/Transcript/TranscriptLinks.hpp"

namespace mgkit::Markdown {

namespace {

struct NodeFree {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct ParserFree {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};

// Node types that extensions add, such as tables, get their numbers at run time and cannot be case
// labels, so they are told apart by name.
std::string typeName(cmark_node* n) {
    const char* s = cmark_node_get_type_string(n);
    return s ? s : "";
}

std::string literal(cmark_node* n) {
    const char* s = cmark_node_get_literal(n);
    return s ? s : "";
}

// Text with the same style and link as the last run is joined to it, so neighbouring cmark text
// nodes become one run. Empty text is dropped, so no run added here is empty.
void append(MarkdownRuns& runs, std::string text, std::uint8_t style, const std::optional<std::string>& link) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().style == style && runs.back().link == link) {
        runs.back().text += text;
        return;
    }
    runs.push_back({std::move(text), style, link});
}

// Inline nodes nest as deep as the text makes them (emphasis in emphasis in links ...): walked
// with cmark's iterator and a stack of styles, never by recursion.
MarkdownRuns runsOf(cmark_node* parent) {
    MarkdownRuns out;
    struct Style {
        std::uint8_t style;
        std::optional<std::string> link;
    };
    // The bottom entry is the plain style of the parent itself and is not popped.
    std::vector<Style> styles{{MarkdownRun::plain, std::nullopt}};
    std::unique_ptr<cmark_iter, void (*)(cmark_iter*)> it(cmark_iter_new(parent), cmark_iter_free);
    for (cmark_event_type ev; (ev = cmark_iter_next(it.get())) != CMARK_EVENT_DONE;) {
        cmark_node* n = cmark_iter_get_node(it.get());
        // The parent's own enter and exit events are skipped, as no style was pushed for it.
        if (n == parent) continue;
        // cmark sends exit events only for nodes that can hold children. Each of those pushes one
        // style on entering, so one pop per exit keeps the stack in step.
        if (ev == CMARK_EVENT_EXIT) {
            if (styles.size() > 1) styles.pop_back();
            continue;
        }
        // A reference into `styles`, which a push may invalidate; each case pushes last and does
        // not use it again.
        const auto& top = styles.back();
        switch (cmark_node_get_type(n)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE: // shown as written, never interpreted
            append(out, literal(n), top.style, top.link);
            break;
        case CMARK_NODE_CODE:
            append(out, literal(n), top.style | MarkdownRun::code, top.link);
            break;
        // A line end within a paragraph is only a space; a hard break becomes a real line feed,
        // which richText turns into a tag.
        case CMARK_NODE_SOFTBREAK:
            append(out, " ", top.style, top.link);
            break;
        case CMARK_NODE_LINEBREAK:
            append(out, "\n", top.style, top.link);
            break;
        // Styles add up as they nest: `**a *b***` gives the run "a " in strong and the run "b" in
        // strong and emphasis.
        case CMARK_NODE_EMPH:
            styles.push_back({std::uint8_t(top.style | MarkdownRun::emphasis), top.link});
            break;
        case CMARK_NODE_STRONG:
            styles.push_back({std::uint8_t(top.style | MarkdownRun::strong), top.link});
            break;
        // An image is not loaded: its description shows as text that links to the image's address.
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE: {
            const char* url = cmark_node_get_url(n);
            styles.push_back({top.style, url ? std::optional<std::string>(url) : top.link});
            break;
        }
        default:
            // Every other node holds inlines and is left with an exit, children or not.
            if (typeName(n) == "strikethrough")
                styles.push_back({std::uint8_t(top.style | MarkdownRun::strike), top.link});
            else
                styles.push_back(top);
        }
    }
    return out;
}

// Counted in UTF-16 units, so accented letters do not weigh more than plain ones, as they would in
// bytes.
std::size_t width(const MarkdownRuns& runs) { return QString::fromStdString(plainText(runs)).size(); }

// The text of everything under `n`, one line per block: how levels past the nesting limit show.
std::string textOf(cmark_node* n) {
    std::string out;
    std::unique_ptr<cmark_iter, void (*)(cmark_iter*)> it(cmark_iter_new(n), cmark_iter_free);
    for (cmark_event_type ev; (ev = cmark_iter_next(it.get())) != CMARK_EVENT_DONE;) {
        cmark_node* c = cmark_iter_get_node(it.get());
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
        // Nodes without children are visited once, on entering, so their text needs no check of
        // the event.
        case CMARK_NODE_CODE: out += literal(c); break;
        case CMARK_NODE_SOFTBREAK: out += ' '; break;
        case CMARK_NODE_LINEBREAK: out += '\n'; break;
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK: out += literal(c); break;
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
            // The line ends on exit, after the children have added their text, and not twice if
            // one is already there.
            if (ev == CMARK_EVENT_EXIT && !out.empty() && out.back() != '\n') out += '\n';
            break;
        default:
            if (ev != CMARK_EVENT_EXIT) break;
            // A row with the cells a and b reads "a | b | " and then ends its line.
            if (const auto t = typeName(c); t == "table_row" || t == "table_header") out += '\n';
            else if (t == "table_cell") out += " | ";
        }
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Builds at most the shown columns and rows and only counts the rest, so a huge table costs little
// more than its visible part.
MarkdownBlock table(cmark_node* n) {
    MarkdownBlock b;
    b.kind = MarkdownBlock::Kind::table;
    const std::size_t columns = cmark_gfm_extensions_get_table_columns(n);
    const std::size_t shownColumns = std::min(columns, Markdown::maxTableColumns);
    // The row limit depends on the columns shown, not on all the table has.
    const std::size_t shownRows = Markdown::shownTableRows(shownColumns);
    b.moreColumns = columns - shownColumns;
    const std::uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(n);
    for (std::size_t i = 0; i < shownColumns; ++i) {
        const char a = aligns ? static_cast<char>(aligns[i]) : 0;
        b.alignments.push_back(a == 'l'   ? MarkdownBlock::Align::left
                               : a == 'c' ? MarkdownBlock::Align::center
                               : a == 'r' ? MarkdownBlock::Align::right
                                          : MarkdownBlock::Align::none);
    }
    // The widest shown cell of each column, header included. Their sum approximates the width of
    // the table: columns of 5, 20 and 8 characters make 33.
    std::vector<std::size_t> widest(shownColumns, 0);
    for (cmark_node* row = cmark_node_first_child(n); row; row = cmark_node_next(row)) {
        const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
        if (!header && b.rows.size() >= shownRows) {
            // Rows past the limit are counted without reading their cells. The header is exempt
            // and takes no place among the rows.
            ++b.moreRows;
            continue;
        }
        std::vector<MarkdownRuns> cells;
        for (cmark_node* cell = cmark_node_first_child(row); cell && cells.size() < shownColumns; cell = cmark_node_next(cell)) {
            cells.push_back(runsOf(cell));
            widest[cells.size() - 1] = std::max(widest[cells.size() - 1], width(cells.back()));
        }
        if (header)
            b.header = std::move(cells);
        else
            b.rows.push_back(std::move(cells));
    }
    std::size_t total = 0;
    for (auto w : widest) total += w;
    // The column test uses the full count, so a table whose columns were cut can still be wide.
    b.isWide = columns > wideColumns || total > wideCharacters;
    return b;
}

// The length of `s` cut to at most `max` bytes without splitting a UTF-8 character, at the
// last space or line end in the second half when there is one.
// A paragraph's runs in pieces of at most maxBlockBytes: one text item lays out one piece.
std::vector<MarkdownRuns> pieces(MarkdownRuns runs) {
    // Starts with one piece, so even empty runs give back one. A run that crosses a cut is
    // divided, and both parts keep its style and link.
    std::vector<MarkdownRuns> out(1);
    std::size_t size = 0;
    for (auto& r : runs) {
        std::string_view rest = r.text;
        while (!rest.empty()) {
            // A full piece is closed only when more text follows, so no empty piece is left at the
            // end. It also means cutAt is asked for at least one byte.
            if (size == Markdown::maxBlockBytes) {
                out.emplace_back();
                size = 0;
            }
            const auto n = cutAt(rest, Markdown::maxBlockBytes - size);
            out.back().push_back({std::string(rest.substr(0, n)), r.style, r.link});
            size += n;
            rest.remove_prefix(n);
            // cutAt may stop early at a space. Text left over means the piece is done, so it is
            // marked full; otherwise the next words would be squeezed into the remaining room.
            if (!rest.empty()) size = Markdown::maxBlockBytes;
        }
    }
    return out;
}

// A block with no blocks inside, or none for a node that is not a block.
std::optional<MarkdownBlock> leaf(cmark_node* n) {
    MarkdownBlock b;
    switch (cmark_node_get_type(n)) {
    case CMARK_NODE_PARAGRAPH:
        b.runs = runsOf(n);
        return b;
    case CMARK_NODE_HEADING:
        b.kind = MarkdownBlock::Kind::heading;
        b.level = cmark_node_get_heading_level(n);
        b.runs = runsOf(n);
        return b;
    case CMARK_NODE_CODE_BLOCK: {
        b.kind = MarkdownBlock::Kind::code;
        b.code = literal(n);
        // cmark ends the literal with a line feed, which would show as an empty last line.
        if (b.code.ends_with('\n')) b.code.pop_back();
        const char* info = cmark_node_get_fence_info(n);
        std::string_view i = info ? info : "";
        // Only the first word of the fence's info string names the language: "cpp title=x" gives
        // "cpp". Without a blank, find_first_of returns npos and substr takes it all.
        b.language = std::string(i.substr(0, i.find_first_of(" \t")));
        return b;
    }
    case CMARK_NODE_HTML_BLOCK: {
        // Raw HTML reads as the text it is.
        auto text = literal(n);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        b.runs = {{std::move(text), MarkdownRun::plain, std::nullopt}};
        return b;
    }
    case CMARK_NODE_THEMATIC_BREAK:
        b.kind = MarkdownBlock::Kind::rule;
        return b;
    default:
        if (typeName(n) == "table") return table(n);
        // The caller skips such a node, with whatever is under it.
        return std::nullopt;
    }
}

// A long paragraph, heading or code block goes in as several, each small enough to lay out in
// a frame; a code block is cut at line ends where it can be.
void addLeaf(std::vector<MarkdownBlock>& out, MarkdownBlock b) {
    if (b.kind == MarkdownBlock::Kind::code && b.code.size() > Markdown::maxBlockBytes) {
        // `rest` looks into `b.code`, so `b` must stay whole until the loop ends; each piece is a
        // copy that keeps the kind and language.
        std::string_view rest = b.code;
        while (!rest.empty()) {
            auto n = rest.size() <= Markdown::maxBlockBytes ? rest.size() : rest.rfind('\n', Markdown::maxBlockBytes);
            // The cut takes the line feed along: one found at byte 90 gives n = 91, the piece
            // keeps bytes 0 to 89 once the line feed is dropped, and the next starts at 91. With
            // no line end, or only one at the very start, cutAt chooses the place.
            n = n == std::string_view::npos || n == 0 ? cutAt(rest, Markdown::maxBlockBytes) : std::min(rest.size(), n + 1);
            MarkdownBlock piece = b;
            piece.code = std::string(rest.substr(0, n));
            if (piece.code.ends_with('\n')) piece.code.pop_back();
            rest.remove_prefix(n);
            out.push_back(std::move(piece));
        }
        return;
    }
    if ((b.kind == MarkdownBlock::Kind::paragraph || b.kind == MarkdownBlock::Kind::heading) &&
        plainText(b.runs).size() > Markdown::maxBlockBytes) {
        for (auto& runs : pieces(std::move(b.runs))) {
            // Each piece of a heading keeps its level, so all are drawn alike.
            MarkdownBlock piece;
            piece.kind = b.kind;
            piece.level = b.level;
            piece.runs = std::move(runs);
            out.push_back(std::move(piece));
        }
        return;
    }
    out.push_back(std::move(b));
}

// Quotes and lists hold blocks, list items hold blocks: built with a stack of open containers,
// so a text nested thousands deep costs heap, not the thread's stack. Past the nesting limit a
// container's content is one paragraph of its text.
std::vector<MarkdownBlock> blocksOf(cmark_node* root) {
    // One entry per open container. For a quote holding a list with one item, the stack grows from
    // document to quote, list and item; the item's paragraph goes into the item's block, and each
    // entry is handed to the one below it when it closes.
    struct Open {
        cmark_node* node;
        cmark_node* next;     // the child to take next
        MarkdownBlock block;  // the quote or list being built; the document's blocks sit in `blocks`
        std::optional<bool> checked; // a list item's task box
        bool isItem = false;
    };
    std::vector<Open> open;
    open.push_back({root, cmark_node_first_child(root), {}, std::nullopt, false});
    int depth = 0; // quotes and lists open
    for (;;) {
        // A reference into `open`, which a push may move, so every branch that pushes continues at
        // once.
        Open& top = open.back();
        if (!top.next) {
            // The document's own entry has nothing below it to go into; when its children run out
            // the walk is done.
            if (open.size() == 1) break;
            // Moved out before the pop, which would destroy it; only then is the new back its
            // parent.
            Open done = std::move(open.back());
            open.pop_back();
            Open& parent = open.back();
            if (done.isItem) {
                parent.block.items.push_back({done.checked, std::move(done.block.blocks)});
            } else {
                // Only quotes and lists raised `depth`, so closing an item leaves it alone.
                --depth;
                parent.block.blocks.push_back(std::move(done.block));
            }
            continue;
        }
        cmark_node* n = top.next;
        // Advanced before a child is opened, so that this entry goes on with the next sibling when
        // the child has closed.
        top.next = cmark_node_next(n);
        const auto type = cmark_node_get_type(n);
        // A list's children are its items. They get an entry of their own but do not count as a
        // nesting level.
        if (!top.isItem && top.block.kind == MarkdownBlock::Kind::list) {
            Open item{n, cmark_node_first_child(n), {}, std::nullopt, true};
            // `checked` stays empty for an ordinary item, which is how later code tells it from an
            // unticked task.
            if (typeName(n) == "tasklist") item.checked = cmark_gfm_extensions_get_tasklist_item_checked(n);
            open.push_back(std::move(item));
            continue;
        }
        if (type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST) {
            // Taken as text and not opened, so neither the tree nor the functions that recurse
            // over it go deeper than the limit.
            if (depth >= Markdown::maxNesting) {
                MarkdownBlock text;
                text.runs = {{textOf(n), MarkdownRun::plain, std::nullopt}};
                top.block.blocks.push_back(std::move(text));
                continue;
            }
            MarkdownBlock b;
            if (type == CMARK_NODE_BLOCK_QUOTE) {
                b.kind = MarkdownBlock::Kind::quote;
            } else {
                b.kind = MarkdownBlock::Kind::list;
                b.ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
                b.start = b.ordered ? cmark_node_get_list_start(n) : 1;
            }
            ++depth;
            open.push_back({n, cmark_node_first_child(n), std::move(b), std::nullopt, false});
            continue;
        }
        // Reached for leaf blocks inside the document, a quote or an item; addLeaf may add several
        // blocks for one node.
        if (auto b = leaf(n)) addLeaf(top.block.blocks, std::move(*b));
    }
    return std::move(open.front().block.blocks);
}

QString mdText(const std::string& s) { return QString::fromStdString(s); }

QVariantList richTexts(const std::vector<MarkdownRuns>& cells) {
    QVariantList out;
    for (const auto& c : cells) out.push_back(richText(c));
    return out;
}

// The views and MarkdownBlockModel's weight() match these names as text, so a renamed one must
// change there too.
QString kindName(MarkdownBlock::Kind k) {
    switch (k) {
    case MarkdownBlock::Kind::paragraph: return QStringLiteral("paragraph");
    case MarkdownBlock::Kind::heading: return QStringLiteral("heading");
    case MarkdownBlock::Kind::code: return QStringLiteral("code");
    case MarkdownBlock::Kind::quote: return QStringLiteral("quote");
    case MarkdownBlock::Kind::list: return QStringLiteral("list");
    case MarkdownBlock::Kind::table: return QStringLiteral("table");
    case MarkdownBlock::Kind::rule: return QStringLiteral("rule");
    case MarkdownBlock::Kind::omitted: return QStringLiteral("omitted");
    }
    return {};
}

QString alignName(MarkdownBlock::Align a) {
    switch (a) {
    case MarkdownBlock::Align::none: return QStringLiteral("none");
    case MarkdownBlock::Align::left: return QStringLiteral("left");
    case MarkdownBlock::Align::center: return QStringLiteral("center");
    case MarkdownBlock::Align::right: return QStringLiteral("right");
    }
    return {};
}

} // namespace

// Gives the length of the first part. With max 10, "hello world foo" has its last space before the
// limit at 5, which is in the second half, so the result is 6 and the next part starts at "world".
std::size_t cutAt(std::string_view s, std::size_t max) {
    if (s.size() <= max) return s.size();
    std::size_t at = max;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    // The space or line feed stays with the first part. One in the first half is ignored, as
    // cutting there would leave a needlessly short piece.
    const auto space = s.find_last_of(" \n", at - 1);
    if (space != std::string_view::npos && space >= max / 2) at = space + 1;
    return at == 0 ? max : at;
}


QString richText(const MarkdownRuns& runs) {
    QString out;
    for (const auto& r : runs) {
        // Escaped before any tag is added, so markup in the text shows as characters and only the
        // tags made below take effect.
        QString t = mdText(r.text).toHtmlEscaped();
        // Has to follow the escaping, which would otherwise turn the added tag into visible text.
        t.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // Each test wraps what is there so far, so code is the innermost tag and a link the
        // outermost.
        if (r.style & MarkdownRun::code) t = QStringLiteral("<code>") + t + QStringLiteral("</code>");
        if (r.style & MarkdownRun::strike) t = QStringLiteral("<s>") + t + QStringLiteral("</s>");
        if (r.style & MarkdownRun::emphasis) t = QStringLiteral("<i>") + t + QStringLiteral("</i>");
        if (r.style & MarkdownRun::strong) t = QStringLiteral("<b>") + t + QStringLiteral("</b>");
        // An address that openable() turns down gets no anchor; the text stays without a link.
        if (r.link)
            if (auto url = TranscriptLinks::openable(mdText(*r.link)))
                t = QStringLiteral("<a href=\"") + url->toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("\">") + t +
                    QStringLiteral("</a>");
        out += t;
    }
    return out;
}

// Shares a budget of cells among the columns, with at least ten rows but never more than
// maxTableRows. With a budget of 1000, 20 columns would allow 50 rows, and 200 columns ten instead
// of five. Zero columns count as one, to avoid dividing by zero.
std::size_t shownTableRows(std::size_t columns) {
    return std::min(maxTableRows, std::max<std::size_t>(10, maxTableCells / std::max<std::size_t>(1, columns)));
}

// 1200 rows and 1 column give "1,200 more rows and 1 more column"; a zero leaves its part out, and
// two zeros give an empty text.
QString moreText(std::size_t moreRows, std::size_t moreColumns) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return QLocale(QLocale::English).toString(qulonglong(n)) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    QStringList parts;
    if (moreRows) parts << count(moreRows, "more row", "more rows");
    if (moreColumns) parts << count(moreColumns, "more column", "more columns");
    return parts.join(QStringLiteral(" and "));
}

QString moreText(const MarkdownBlock& table) { return moreText(table.moreRows, table.moreColumns); }

std::string plainText(const MarkdownRuns& runs) {
    std::string out;
    for (const auto& r : runs) out += r.text;
    return out;
}

namespace {

// An empty part adds no line, so rules and other blocks without text leave no gap in what is
// copied.
void joinLine(QString& out, const QString& part) {
    if (part.isEmpty()) return;
    if (!out.isEmpty()) out += QLatin1Char('\n');
    out += part;
}

QString runsText(const MarkdownRuns& runs) {
    QString out;
    for (const auto& r : runs) out += mdText(r.text);
    return out;
}

// Always writes `columns` fields: a short row gets empty ones, so that its tabs line up with the
// header's, and extra cells are dropped.
QString cellsText(const std::vector<MarkdownRuns>& cells, std::size_t columns) {
    QString out;
    for (std::size_t c = 0; c < columns; ++c) {
        if (c) out += QLatin1Char('\t');
        if (c < cells.size()) out += runsText(cells[c]);
    }
    return out;
}

} // namespace

// Calls itself for quotes and list items; blocksOf limits how deep those nest. It reads only the
// blocks, so rows and columns cut from a table are not copied.
QString copyText(const MarkdownBlock& b) {
    QString out;
    switch (b.kind) {
    case MarkdownBlock::Kind::paragraph:
    case MarkdownBlock::Kind::heading: return runsText(b.runs);
    case MarkdownBlock::Kind::code: return mdText(b.code);
    case MarkdownBlock::Kind::quote:
        for (const auto& inner : b.blocks) joinLine(out, copyText(inner));
        return out;
    case MarkdownBlock::Kind::list:
        // Numbers count on from the list's start: with a start of 3, the third item is "5.".
        for (std::size_t i = 0; i < b.items.size(); ++i) {
            const auto& item = b.items[i];
            // The marker goes before the item's first paragraph only, as its text item has it.
            const QString marker = item.checked ? QString()
                                   : b.ordered  ? QString::number(b.start + qsizetype(i)) + QLatin1Char('.')
                                                : QStringLiteral("\u2022");
            for (std::size_t j = 0; j < item.blocks.size(); ++j) {
                auto part = copyText(item.blocks[j]);
                // An item that begins with something else, such as a code block, gets no marker,
                // so that code is copied unchanged.
                if (j == 0 && !marker.isEmpty() && !part.isEmpty() && item.blocks[j].kind == MarkdownBlock::Kind::paragraph)
                    part = marker + QLatin1Char(' ') + part;
                joinLine(out, part);
            }
        }
        return out;
    case MarkdownBlock::Kind::table: {
        // The header sets the number of columns for every row.
        const auto columns = b.header.size();
        out = cellsText(b.header, columns);
        for (const auto& row : b.rows) out += QLatin1Char('\n') + cellsText(row, columns);
        return out;
    }
    case MarkdownBlock::Kind::rule:
    case MarkdownBlock::Kind::omitted: return {};
    }
    return {};
}

// Gives the blocks of a whole text, parsed afresh on each call; if it was cut, a last block of
// kind `omitted` says how much is missing.
std::vector<MarkdownBlock> blocks(std::string_view whole) {
    // Past the shown part only a count: the rest is cut at a line end, or a character's end.
    std::string_view text = whole;
    std::size_t omitted = 0;
    if (whole.size() > maxShownBytes) {
        auto end = whole.rfind('\n', maxShownBytes);
        // Without a line end in the second half of the shown part, the cut falls within a line, so
        // that one very long line does not hide most of the text.
        if (end == std::string_view::npos || end < maxShownBytes / 2) end = cutAt(whole, maxShownBytes);
        text = whole.substr(0, end);
        // Counts the bytes that start a UTF-8 character, not all bytes: a line feed, "h" and "é"
        // are four bytes but count as three.
        for (char c : whole.substr(end))
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++omitted;
    }
    static std::once_flag registered;
    // Runs once per process, even with several threads parsing; the lookups by name below find
    // nothing before it.
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    // A CR before a line feed ends the line with it.
    std::string source;
    source.reserve(text.size());
    // Only a CR directly before a line feed is dropped; one standing alone stays in the text.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) source.push_back(text[i]);

    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    // Extensions must be attached before the text is fed. One that is not found is skipped, and
    // its syntax then stays plain text.
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
        if (auto* ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser.get(), ext);
    cmark_parser_feed(parser.get(), source.data(), source.size());
    std::unique_ptr<cmark_node, NodeFree> doc(cmark_parser_finish(parser.get()));
    auto out = doc ? blocksOf(doc.get()) : std::vector<MarkdownBlock>{};
    if (omitted) {
        MarkdownBlock more;
        more.kind = MarkdownBlock::Kind::omitted;
        more.omitted = omitted;
        out.push_back(std::move(more));
    }
    return out;
}

// Gives each block as a map with its kind and just the keys of that kind, calling itself for
// quotes and items. The model compares these maps by value, so the same block must always give an
// equal one.
QVariantList toVariant(const std::vector<MarkdownBlock>& list) {
    QVariantList out;
    for (const auto& b : list) {
        QVariantMap m{{QStringLiteral("kind"), kindName(b.kind)}};
        switch (b.kind) {
        case MarkdownBlock::Kind::paragraph:
            m[QStringLiteral("html")] = richText(b.runs);
            break;
        case MarkdownBlock::Kind::heading:
            m[QStringLiteral("html")] = richText(b.runs);
            m[QStringLiteral("level")] = b.level;
            break;
        case MarkdownBlock::Kind::code:
            m[QStringLiteral("code")] = mdText(b.code);
            m[QStringLiteral("language")] = mdText(b.language);
            break;
        case MarkdownBlock::Kind::quote:
            m[QStringLiteral("blocks")] = toVariant(b.blocks);
            break;
        case MarkdownBlock::Kind::list: {
            m[QStringLiteral("ordered")] = b.ordered;
            m[QStringLiteral("start")] = b.start;
            QVariantList items;
            for (const auto& it : b.items) {
                // `isTask` is always set, but `checked` only for tasks, so a reader has to test
                // `isTask` first.
                QVariantMap im{{QStringLiteral("blocks"), toVariant(it.blocks)}, {QStringLiteral("isTask"), it.checked.has_value()}};
                if (it.checked) im[QStringLiteral("checked")] = *it.checked;
                items.push_back(im);
            }
            m[QStringLiteral("items")] = items;
            break;
        }
        case MarkdownBlock::Kind::table: {
            QVariantList aligns;
            for (auto a : b.alignments) aligns.push_back(alignName(a));
            m[QStringLiteral("alignments")] = aligns;
            m[QStringLiteral("headerHtml")] = richTexts(b.header);
            QVariantList rowsHtml;
            for (const auto& r : b.rows) rowsHtml.push_back(richTexts(r));
            m[QStringLiteral("rowsHtml")] = rowsHtml;
            m[QStringLiteral("isWide")] = b.isWide;
            // Empty when the whole table is shown.
            m[QStringLiteral("moreText")] = moreText(b);
            break;
        }
        case MarkdownBlock::Kind::rule:
            break;
        case MarkdownBlock::Kind::omitted:
            m[QStringLiteral("text")] = QLocale(QLocale::English).toString(qulonglong(b.omitted)) +
                                        QStringLiteral(" more characters of this message are not shown.");
            break;
        }
        out.push_back(m);
    }
    return out;
}

} // namespace mgkit::Markdown
