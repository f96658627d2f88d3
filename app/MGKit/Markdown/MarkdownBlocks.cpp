#include "MGKit/Markdown/MarkdownBlocks.hpp"

#include <algorithm>
#include <memory>
#include <mutex>

#include <QString>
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

std::string typeName(cmark_node* n) {
    const char* s = cmark_node_get_type_string(n);
    return s ? s : "";
}

std::string literal(cmark_node* n) {
    const char* s = cmark_node_get_literal(n);
    return s ? s : "";
}

void append(MarkdownRuns& runs, std::string text, std::uint8_t style, const std::optional<std::string>& link) {
    if (text.empty()) return;
    if (!runs.empty() && runs.back().style == style && runs.back().link == link) {
        runs.back().text += text;
        return;
    }
    runs.push_back({std::move(text), style, link});
}

void inlines(cmark_node* parent, std::uint8_t style, const std::optional<std::string>& link, MarkdownRuns& out) {
    for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n)) {
        switch (cmark_node_get_type(n)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE: // shown as written, never interpreted
            append(out, literal(n), style, link);
            break;
        case CMARK_NODE_CODE:
            append(out, literal(n), style | MarkdownRun::code, link);
            break;
        case CMARK_NODE_SOFTBREAK:
            append(out, " ", style, link);
            break;
        case CMARK_NODE_LINEBREAK:
            append(out, "\n", style, link);
            break;
        case CMARK_NODE_EMPH:
            inlines(n, style | MarkdownRun::emphasis, link, out);
            break;
        case CMARK_NODE_STRONG:
            inlines(n, style | MarkdownRun::strong, link, out);
            break;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE: {
            const char* url = cmark_node_get_url(n);
            inlines(n, style, url ? std::optional<std::string>(url) : link, out);
            break;
        }
        default:
            if (typeName(n) == "strikethrough")
                inlines(n, style | MarkdownRun::strike, link, out);
            else
                inlines(n, style, link, out);
        }
    }
}

MarkdownRuns runsOf(cmark_node* n) {
    MarkdownRuns out;
    inlines(n, MarkdownRun::plain, std::nullopt, out);
    return out;
}

std::size_t width(const MarkdownRuns& runs) { return QString::fromStdString(plainText(runs)).size(); }

std::vector<MarkdownBlock> blocksOf(cmark_node* parent);

MarkdownBlock table(cmark_node* n) {
    MarkdownBlock b;
    b.kind = MarkdownBlock::Kind::table;
    const auto columns = cmark_gfm_extensions_get_table_columns(n);
    const std::uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(n);
    for (std::uint16_t i = 0; i < columns; ++i) {
        const char a = aligns ? static_cast<char>(aligns[i]) : 0;
        b.alignments.push_back(a == 'l'   ? MarkdownBlock::Align::left
                               : a == 'c' ? MarkdownBlock::Align::center
                               : a == 'r' ? MarkdownBlock::Align::right
                                          : MarkdownBlock::Align::none);
    }
    std::vector<std::size_t> widest(columns, 0);
    for (cmark_node* row = cmark_node_first_child(n); row; row = cmark_node_next(row)) {
        std::vector<MarkdownRuns> cells;
        for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
            cells.push_back(runsOf(cell));
            if (cells.size() <= widest.size()) widest[cells.size() - 1] = std::max(widest[cells.size() - 1], width(cells.back()));
        }
        if (cmark_gfm_extensions_get_table_row_is_header(row))
            b.header = std::move(cells);
        else
            b.rows.push_back(std::move(cells));
    }
    std::size_t total = 0;
    for (auto w : widest) total += w;
    b.isWide = columns > wideColumns || total > wideCharacters;
    return b;
}

std::optional<MarkdownBlock> block(cmark_node* n) {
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
        if (b.code.ends_with('\n')) b.code.pop_back();
        const char* info = cmark_node_get_fence_info(n);
        std::string_view i = info ? info : "";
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
    case CMARK_NODE_BLOCK_QUOTE:
        b.kind = MarkdownBlock::Kind::quote;
        b.blocks = blocksOf(n);
        return b;
    case CMARK_NODE_THEMATIC_BREAK:
        b.kind = MarkdownBlock::Kind::rule;
        return b;
    case CMARK_NODE_LIST:
        b.kind = MarkdownBlock::Kind::list;
        b.ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
        b.start = b.ordered ? cmark_node_get_list_start(n) : 1;
        for (cmark_node* item = cmark_node_first_child(n); item; item = cmark_node_next(item)) {
            MarkdownBlock::Item it;
            if (typeName(item) == "tasklist") it.checked = cmark_gfm_extensions_get_tasklist_item_checked(item);
            it.blocks = blocksOf(item);
            b.items.push_back(std::move(it));
        }
        return b;
    default:
        if (typeName(n) == "table") return table(n);
        return std::nullopt;
    }
}

std::vector<MarkdownBlock> blocksOf(cmark_node* parent) {
    std::vector<MarkdownBlock> out;
    for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n))
        if (auto b = block(n)) out.push_back(std::move(*b));
    return out;
}

QString mdText(const std::string& s) { return QString::fromStdString(s); }

QVariantList runsVariant(const MarkdownRuns& runs) {
    QVariantList out;
    for (const auto& r : runs) {
        QVariantMap m{{QStringLiteral("text"), mdText(r.text)},
                      {QStringLiteral("emphasis"), bool(r.style & MarkdownRun::emphasis)},
                      {QStringLiteral("strong"), bool(r.style & MarkdownRun::strong)},
                      {QStringLiteral("code"), bool(r.style & MarkdownRun::code)},
                      {QStringLiteral("strike"), bool(r.style & MarkdownRun::strike)}};
        if (r.link) m[QStringLiteral("link")] = mdText(*r.link);
        out.push_back(m);
    }
    return out;
}

QVariantList richTexts(const std::vector<MarkdownRuns>& cells) {
    QVariantList out;
    for (const auto& c : cells) out.push_back(richText(c));
    return out;
}

QString kindName(MarkdownBlock::Kind k) {
    switch (k) {
    case MarkdownBlock::Kind::paragraph: return QStringLiteral("paragraph");
    case MarkdownBlock::Kind::heading: return QStringLiteral("heading");
    case MarkdownBlock::Kind::code: return QStringLiteral("code");
    case MarkdownBlock::Kind::quote: return QStringLiteral("quote");
    case MarkdownBlock::Kind::list: return QStringLiteral("list");
    case MarkdownBlock::Kind::table: return QStringLiteral("table");
    case MarkdownBlock::Kind::rule: return QStringLiteral("rule");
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

QString richText(const MarkdownRuns& runs) {
    QString out;
    for (const auto& r : runs) {
        QString t = mdText(r.text).toHtmlEscaped();
        t.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (r.style & MarkdownRun::code) t = QStringLiteral("<code>") + t + QStringLiteral("</code>");
        if (r.style & MarkdownRun::strike) t = QStringLiteral("<s>") + t + QStringLiteral("</s>");
        if (r.style & MarkdownRun::emphasis) t = QStringLiteral("<i>") + t + QStringLiteral("</i>");
        if (r.style & MarkdownRun::strong) t = QStringLiteral("<b>") + t + QStringLiteral("</b>");
        if (r.link)
            if (auto url = TranscriptLinks::openable(mdText(*r.link)))
                t = QStringLiteral("<a href=\"") + url->toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("\">") + t +
                    QStringLiteral("</a>");
        out += t;
    }
    return out;
}

std::string plainText(const MarkdownRuns& runs) {
    std::string out;
    for (const auto& r : runs) out += r.text;
    return out;
}

std::vector<MarkdownBlock> blocks(std::string_view text) {
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    // A CR before a line feed ends the line with it.
    std::string source;
    source.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) source.push_back(text[i]);

    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
        if (auto* ext = cmark_find_syntax_extension(name)) cmark_parser_attach_syntax_extension(parser.get(), ext);
    cmark_parser_feed(parser.get(), source.data(), source.size());
    std::unique_ptr<cmark_node, NodeFree> doc(cmark_parser_finish(parser.get()));
    if (!doc) return {};
    return blocksOf(doc.get());
}

QVariantList toVariant(const std::vector<MarkdownBlock>& list) {
    QVariantList out;
    for (const auto& b : list) {
        QVariantMap m{{QStringLiteral("kind"), kindName(b.kind)}};
        switch (b.kind) {
        case MarkdownBlock::Kind::paragraph:
            m[QStringLiteral("runs")] = runsVariant(b.runs);
            m[QStringLiteral("html")] = richText(b.runs);
            break;
        case MarkdownBlock::Kind::heading:
            m[QStringLiteral("runs")] = runsVariant(b.runs);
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
                QVariantMap im{{QStringLiteral("blocks"), toVariant(it.blocks)}, {QStringLiteral("isTask"), it.checked.has_value()}};
                if (it.checked) im[QStringLiteral("checked")] = *it.checked;
                items.push_back(im);
            }
            m[QStringLiteral("items")] = items;
            break;
        }
        case MarkdownBlock::Kind::table: {
            QVariantList aligns, header, rows;
            for (auto a : b.alignments) aligns.push_back(alignName(a));
            for (const auto& c : b.header) header.push_back(runsVariant(c));
            for (const auto& r : b.rows) {
                QVariantList cells;
                for (const auto& c : r) cells.push_back(runsVariant(c));
                rows.push_back(cells);
            }
            m[QStringLiteral("alignments")] = aligns;
            m[QStringLiteral("header")] = header;
            m[QStringLiteral("rows")] = rows;
            m[QStringLiteral("headerHtml")] = richTexts(b.header);
            QVariantList rowsHtml;
            for (const auto& r : b.rows) rowsHtml.push_back(richTexts(r));
            m[QStringLiteral("rowsHtml")] = rowsHtml;
            m[QStringLiteral("isWide")] = b.isWide;
            break;
        }
        case MarkdownBlock::Kind::rule:
            break;
        }
        out.push_back(m);
    }
    return out;
}

} // namespace mgkit::Markdown
