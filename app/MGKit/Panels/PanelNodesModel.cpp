/*
 * Turns a panel's tree of nodes into a flat list of rows for a Qt view and keeps both in step.
 * Layout walks a tree and emits rows pointing into it; apply compares them with the held rows,
 * reuses cached drawings and emits the model signals. rebuild lets patch update the model's own
 * tree piece by piece and falls back to rebuildAll for the whole. Rows hold raw pointers into
 * body_, so an old tree may go only after its rows were compared. Drafts, waiting marks and other
 * live state stay out of the cached drawings; fields adds them on reading.
 */
#include "MGKit/Panels/PanelNodesModel.hpp"

#include <algorithm>
#include <iterator>

#include <QLocale>

#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Panels/PanelWebAddress.hpp"

namespace mgkit {

namespace pnl = mg_proto::panel;
using Node = pnl::PanelNode;

namespace {

// These gaps are used both by Layout::walk and by patch, which must hand a child the same gap that
// a whole layout would give it.
constexpr int columnGap = 14;
constexpr int rowGap = 8;
constexpr int headerGap = 10;
// A table column is sized by at most this much of its widest text; longer cells wrap in it.
constexpr std::size_t maxMeasured = 80;

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

// One line of Markdown as the runs of an inline text.
MarkdownRuns inlineRuns(const std::string& text) {
    // Several blocks are joined into one line with a space between them, so "a", an empty line and
    // "b" become "a b". Kinds other than paragraph, heading and code add no text of their own. The
    // joining space is a plain run without a link, so it can't turn a plain table cell into a rich
    // one.
    const auto blocks = Markdown::blocks(text);
    MarkdownRuns runs;
    for (const auto& b : blocks) {
        if (!runs.empty()) runs.push_back({" ", MarkdownRun::plain, std::nullopt});
        if (b.kind == MarkdownBlock::Kind::paragraph || b.kind == MarkdownBlock::Kind::heading)
            runs.insert(runs.end(), b.runs.begin(), b.runs.end());
        else if (b.kind == MarkdownBlock::Kind::code)
            runs.push_back({b.code, MarkdownRun::code, std::nullopt});
    }
    return runs;
}

// One line of Markdown as the rich text a label draws.
QString inlineHtml(const std::string& text) { return Markdown::richText(inlineRuns(text)); }

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads as 0.3 and not
// 0.30000000000000004. The decimal mark follows the default locale.
QString number(double v) { return QLocale().toString(v, 'g', 15); }

// Flattens a link into a map that panelLinkFrom can read back; the "kind" strings and key names
// must stay the same in both. The last branch takes what is neither file, chat nor workspace as a
// link with a url.
QVariantMap linkMap(const pnl::PanelLink& link) {
    QVariantMap m;
    std::visit(
        [&](const auto& l) {
            using L = std::decay_t<decltype(l)>;
            if constexpr (std::is_same_v<L, pnl::PanelFileLink>) {
                m["kind"] = "file";
                m["path"] = q(l.path);
                // An unset line is stored as an invalid QVariant, not as 0, so that panelLinkFrom
                // can tell "no line" from a line number. The chat link's "seq" works alike.
                m["line"] = l.line ? QVariant(static_cast<int>(*l.line)) : QVariant();
            } else if constexpr (std::is_same_v<L, pnl::PanelChatLink>) {
                m["kind"] = "chat";
                m["sessionId"] = q(l.sessionId);
                m["seq"] = l.seq ? QVariant(static_cast<qlonglong>(*l.seq)) : QVariant();
            } else if constexpr (std::is_same_v<L, pnl::PanelWorkspaceLink>) {
                m["kind"] = "workspace";
                m["workspaceId"] = q(l.workspaceId);
            } else {
                m["kind"] = "url";
                m["url"] = q(l.url);
            }
        },
        link);
    m["symbol"] = q(linkSymbol(link));
    return m;
}

QString toneName(pnl::PanelTone t) {
    switch (t) {
    case pnl::PanelTone::Info: return QStringLiteral("info");
    case pnl::PanelTone::Success: return QStringLiteral("success");
    case pnl::PanelTone::Warning: return QStringLiteral("warning");
    case pnl::PanelTone::Danger: return QStringLiteral("danger");
    // Neutral and any value without a case of its own end here, so the name is never empty.
    default: return QStringLiteral("neutral");
    }
}

QString styleName(pnl::PanelButtonStyle s) {
    switch (s) {
    case pnl::PanelButtonStyle::Primary: return QStringLiteral("primary");
    case pnl::PanelButtonStyle::Destructive: return QStringLiteral("destructive");
    default: return QStringLiteral("secondary");
    }
}

// Nodes a row node draws inside its one drawn row: all but sections and lists, whose cards
// are rows of their own (and rows and columns holding one).
bool isInline(const Node& n) {
    // Recurses through nested rows and columns. An empty column counts as inline, since all_of is
    // true for no elements; an empty row at the top is ruled out separately in isInlineRow.
    const auto all = [](const std::vector<Node>& nodes) { return std::all_of(nodes.begin(), nodes.end(), isInline); };
    if (const auto* c = std::get_if<Node::Column>(&n.value)) return all(c->children);
    if (const auto* r = std::get_if<Node::Row>(&n.value)) return all(r->children);
    return !std::holds_alternative<Node::Section>(n.value) && !std::holds_alternative<Node::List>(n.value);
}

// A table as its view draws it: the columns and rows the Markdown tables show too (a body of
// thousands of cells held the window for seconds), a line counting the rest, and for each
// column the texts its view measures to size it. A cell without styles or links is drawn as
// plain text, which lays out many times faster than rich text; the others are listed in
// "richCells" by "row.column".
void tableDrawing(const Node::Table& t, QVariantMap& m) {
    // The width is the longest of the title line and the rows: 3 titles and one row of 5 cells
    // make 5 columns. It has to be known first, because the number of rows shown depends on the
    // number of columns shown.
    std::size_t columns = t.columns.size();
    for (const auto& row : t.rows) columns = std::max(columns, row.size());
    const auto shownColumns = std::min(columns, Markdown::maxTableColumns);
    const auto shownRows = std::min(t.rows.size(), Markdown::shownTableRows(shownColumns));
    std::vector<QStringList> plain(shownColumns), styled(shownColumns);
    const auto cut = [](const std::string& text) { return q(text.substr(0, Markdown::cutAt(text, maxMeasured))); };
    QStringList titles;
    // Titles may be fewer than the columns shown, and so may the cells of a short row; "cellCount"
    // tells the view how many columns to lay out.
    for (std::size_t c = 0; c < std::min(t.columns.size(), shownColumns); ++c) titles << q(t.columns[c]);
    QVariantList rows;
    QVariantMap rich;
    for (std::size_t r = 0; r < shownRows; ++r) {
        const auto& row = t.rows[r];
        QStringList cells;
        for (std::size_t c = 0; c < std::min(row.size(), shownColumns); ++c) {
            const auto runs = inlineRuns(row[c]);
            // One styled or linked run is enough to make the whole cell rich.
            const bool isPlain =
                std::all_of(runs.begin(), runs.end(), [](const MarkdownRun& run) { return run.style == MarkdownRun::plain && !run.link; });
            // The measured text is the bare text of the runs, without the tags that richText puts
            // into a styled cell, as those would count towards the width.
            std::string text;
            for (const auto& run : runs) text += run.text;
            if (isPlain) {
                cells << q(text);
                plain[c] << cut(text);
            } else {
                cells << Markdown::richText(runs);
                styled[c] << cut(text);
                // Row and column count from 0 within what is shown, so the second cell of the
                // fourth row is "3.1". Plain cells have no entry.
                rich[QString::number(r) + "." + QString::number(c)] = true;
            }
        }
        rows.push_back(cells);
    }
    QVariantList measure, measureStyled;
    // Both lists get one entry per shown column, an empty one where a column has no text of that
    // sort, so the view can index them by column.
    for (std::size_t c = 0; c < shownColumns; ++c) {
        measure.push_back(plain[c]);
        measureStyled.push_back(styled[c]);
    }
    m["columns"] = titles;
    m["cellCount"] = static_cast<int>(shownColumns);
    m["rows"] = rows;
    m["richCells"] = rich;
    m["measure"] = measure;
    m["measureStyled"] = measureStyled;
    // Both differences are of unsigned sizes and can't wrap, because the shown counts were taken
    // with std::min from these totals.
    m["moreText"] = Markdown::moreText(t.rows.size() - shownRows, columns - shownColumns);
}

QVariantMap drawing(const Node& node, const std::string& key);

// A row's children and an item's actions, each keyed so that its view stays while the record
// changes; a sibling whose id was met before is keyed by its position too, so it still draws.
QVariantList drawings(const std::vector<Node>& nodes, const std::string& parentKey) {
    QVariantList out;
    std::set<std::string> seen;
    std::size_t position = 0;
    for (const auto& [k, n] : PanelNodesModel::identified(nodes)) {
        auto key = parentKey + "/" + k;
        // With two siblings of id "a" at positions 0 and 2 under "/r", the first is keyed "/r/a"
        // and the second "/r/a#2".
        if (!seen.insert(key).second) key += "#" + std::to_string(position);
        out.push_back(drawing(*n, key));
        ++position;
    }
    return out;
}

// Builds the part of a row that depends on the record alone, so it can be cached in Row::drawing
// until the node changes. A kind without a branch below gets just its key, kind and, if it has
// one, id. Rows and columns carry their children's drawings inside their own, by way of drawings.
QVariantMap drawing(const Node& node, const std::string& key) {
    QVariantMap m;
    m["key"] = q(key);
    m["kind"] = QString::fromUtf8(pnl::node_type(node).data(), static_cast<qsizetype>(pnl::node_type(node).size()));
    if (const auto* id = pnl::node_id(node)) m["id"] = q(*id);
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, Node::Text>) {
                m["blocks"] = Markdown::toVariant(Markdown::blocks(r.markdown));
                // Its first line, by which a row measures it.
                const auto line = std::string_view(r.markdown).substr(0, r.markdown.find('\n'));
                m["firstLine"] = q(std::string(line.substr(0, Markdown::cutAt(line, 200))));
            } else if constexpr (std::is_same_v<R, Node::Heading>) {
                m["text"] = q(r.text);
            } else if constexpr (std::is_same_v<R, Node::Progress>) {
                m["label"] = q(r.label);
                m["valueText"] = number(r.value) + " / " + number(r.total);
                // The bar is clamped while the text above is not: 12 of 10 reads "12 / 10" and
                // fills the bar to 1.0, and -1 of 10 leaves it at 0.0. A total of zero or less
                // gives 0.0 without dividing.
                m["fraction"] = r.total > 0 ? std::clamp(std::min(r.value, r.total) / r.total, 0.0, 1.0) : 0.0;
            } else if constexpr (std::is_same_v<R, Node::Code>) {
                m["text"] = q(r.text);
                m["language"] = q(r.language);
            } else if constexpr (std::is_same_v<R, Node::Image>) {
                m["attachmentId"] = q(r.attachmentId);
                m["caption"] = q(r.caption);
            } else if constexpr (std::is_same_v<R, Node::Web>) {
                m["source"] = q(r.source);
                // A page that names no height gets 400.
                m["height"] = r.height.value_or(400.0);
                m["revision"] = static_cast<qulonglong>(r.revision);
                m["isUrl"] = isWebSource(r);
            } else if constexpr (std::is_same_v<R, Node::Link>) {
                m["title"] = q(r.title);
                m["link"] = linkMap(r.target);
            } else if constexpr (std::is_same_v<R, Node::Button>) {
                m["title"] = q(r.title);
                m["style"] = styleName(r.style);
            } else if constexpr (std::is_same_v<R, Node::TextField>) {
                m["label"] = q(r.label);
                m["placeholder"] = q(r.placeholder);
                m["multiline"] = r.multiline;
                m["submitTitle"] = r.submitTitle ? q(*r.submitTitle) : QStringLiteral("Submit");
                m["value"] = q(r.value);
            } else if constexpr (std::is_same_v<R, Node::Toggle>) {
                m["label"] = q(r.label);
                // The "stored" values are those of the record. addLive passes them to the
                // controller and puts its answer under another key, here "on", so the cached
                // drawing stays as the record has it.
                m["storedOn"] = r.on;
            } else if constexpr (std::is_same_v<R, Node::Picker>) {
                m["label"] = q(r.label);
                QVariantList options;
                for (const auto& o : r.options) options.push_back(QVariantMap{{"value", q(o.value)}, {"title", q(o.title)}});
                m["options"] = options;
                m["storedSelected"] = q(r.selected);
            } else if constexpr (std::is_same_v<R, Node::Table>) {
                tableDrawing(r, m);
            } else if constexpr (std::is_same_v<R, Node::KeyValue>) {
                QVariantList rows;
                // These "rows" are maps of key and value, unlike a table's, which are lists of
                // cells. The key is plain text and the value is HTML.
                for (const auto& p : r.rows) rows.push_back(QVariantMap{{"key", q(p.key)}, {"value", inlineHtml(p.value)}});
                m["rows"] = rows;
            } else if constexpr (std::is_same_v<R, Node::Section>) {
                m["title"] = q(r.title);
                // A section's children are left out because Layout gives them rows of their own;
                // draw adds "expanded", which depends on the model and not on the node.
                m["collapsible"] = r.collapsible;
            } else if constexpr (std::is_same_v<R, Node::Row> || std::is_same_v<R, Node::Column>) {
                m["children"] = drawings(r.children, key);
            }
        },
        node.value);
    return m;
}

// The counterpart of drawing for a list item, which is no node and so has its kind set by hand.
// Optional parts come with a "has" flag: an item without a check and an unchecked one both store
// false and differ in "hasCheck".
QVariantMap itemDrawing(const pnl::PanelListItem& item, const std::string& key, bool first) {
    QVariantMap m;
    m["key"] = q(key);
    m["kind"] = QStringLiteral("listItem");
    m["id"] = q(item.id);
    m["html"] = inlineHtml(item.text);
    m["detail"] = q(item.detail);
    m["hasBadge"] = item.badge.has_value();
    m["badgeText"] = item.badge ? q(item.badge->text) : QString();
    m["tone"] = item.badge ? toneName(item.badge->tone) : QStringLiteral("neutral");
    m["hasCheck"] = item.checked.has_value();
    m["storedChecked"] = item.checked.value_or(false);
    m["hasLink"] = item.link.has_value();
    m["link"] = item.link ? linkMap(*item.link) : QVariantMap();
    m["actions"] = drawings(item.actions, key);
    // Part of the drawing, so sameContent compares it too: an item that moves to the top or away
    // from it is drawn anew even if its record is unchanged.
    m["first"] = first;
    return m;
}

void collectControls(const Node& n, std::vector<std::string>& out);

// Gathers the ids of the controls that one drawn row contains, in tree order. indexControls uses
// them to find the row to refresh when a control's state changes.
void collectControls(const std::vector<Node>& nodes, std::vector<std::string>& out) {
    for (const auto& n : nodes) collectControls(n, out);
}

void collectControls(const Node& n, std::vector<std::string>& out) {
    if (std::holds_alternative<Node::Button>(n.value) || std::holds_alternative<Node::TextField>(n.value) ||
        std::holds_alternative<Node::Toggle>(n.value) || std::holds_alternative<Node::Picker>(n.value))
        out.push_back(*pnl::node_id(n));
    // Only rows and columns are entered. Sections and lists are not, as their contents belong to
    // other rows.
    if (const auto* r = std::get_if<Node::Row>(&n.value)) collectControls(r->children, out);
    if (const auto* c = std::get_if<Node::Column>(&n.value)) collectControls(c->children, out);
}

// A child's key among its siblings: its id, or "#" and its position.
std::string childKey(const std::string& parent, const Node& child, std::size_t position) {
    const auto* id = pnl::node_id(child);
    return parent + "/" + (id ? *id : "#" + std::to_string(position));
}

// Two lists of siblings that key their children alike, so their rows can be matched one by one.
bool sameKeys(const std::vector<Node>& a, const std::vector<Node>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto* x = pnl::node_id(a[i]);
        const auto* y = pnl::node_id(b[i]);
        // With both ids present the strings are compared. Otherwise the pointers are: two nulls
        // are equal and match by position, while one null against an id differs.
        if (x && y ? *x != *y : x != y) return false;
    }
    return true;
}

// A row node whose children all stand side by side is drawn as one row.
bool isInlineRow(const Node::Row& r) {
    // An empty row isn't inline: walk sends it to stack, which emits nothing, where an inline row
    // would leave a blank drawn row.
    return !r.children.empty() && std::all_of(r.children.begin(), r.children.end(), isInline);
}

// Walks a tree in reading order and collects its rows. The rows point into the walked nodes and
// the struct refers to the caller's set of collapsed keys, so both must outlive it. A subtree can
// be laid out alone if path, key, depth and gap start as they would in a whole walk; relayout
// relies on this.
struct Layout {
    const std::set<std::string>& collapsed;
    std::vector<PanelNodesModel::Row> rows;
    // Child indexes from the root down to the node being walked. A row gets a copy, by which
    // rangeOf later finds the rows of a subtree.
    std::vector<std::uint32_t> path;

    void leaf(const Node& node, const std::string& key, int depth, int gap, std::string kind) {
        PanelNodesModel::Row r;
        r.key = key;
        r.kind = std::move(kind);
        r.depth = depth;
        r.gap = gap;
        r.node = &node;
        r.path = path;
        // A section's header holds no controls; its children are rows of their own.
        if (!std::holds_alternative<Node::Section>(node.value)) collectControls(node, r.controls);
        rows.push_back(std::move(r));
    }

    // Children under one another; the first takes the gap given.
    void stack(const std::vector<Node>& nodes, const std::string& parent, int depth, int gap, int between) {
        // A column draws no row itself, so the gap given travels down to its first child's first
        // row: a column standing 14 below its sibling puts the 14 on its own first text. The path
        // is restored after each child.
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            path.push_back(static_cast<std::uint32_t>(i));
            walk(nodes[i], childKey(parent, nodes[i], i), depth, i == 0 ? gap : between);
            path.pop_back();
        }
    }

    // Rows emitted by `body` stand in one card.
    template <class F>
    void card(F body) {
        const auto before = rows.size();
        body();
        // An empty list or section body makes no card, as there is no row to carry its edges.
        if (rows.size() == before) return;
        // Counts and not flags, because cards nest and several can begin or end at one row. A list
        // that is the sole child of a section gives its first item two opens, one for each card,
        // and its last item two closes.
        rows[before].opens += 1;
        rows.back().closes += 1;
    }

    void walk(const Node& node, const std::string& key, int depth, int gap) {
        if (const auto* c = std::get_if<Node::Column>(&node.value)) return stack(c->children, key, depth, gap, columnGap);
        if (const auto* r = std::get_if<Node::Row>(&node.value)) {
            if (isInlineRow(*r)) return leaf(node, key, depth, gap, "row");
            return stack(r->children, key, depth, gap, rowGap);
        }
        if (const auto* s = std::get_if<Node::Section>(&node.value)) {
            // A section that isn't collapsible shows its children even if its key is in the set.
            const bool expanded = !s->collapsible || !collapsed.contains(key);
            leaf(node, key, depth, gap, "section");
            // Must come right after leaf, while the header is still the last row. The header stays
            // outside the card that opens for the children.
            rows.back().expanded = expanded;
            if (expanded) card([&] { stack(s->children, key, depth + 1, headerGap, columnGap); });
            return;
        }
        if (const auto* l = std::get_if<Node::List>(&node.value)) {
            card([&] {
                for (std::size_t i = 0; i < l->items.size(); ++i) {
                    const auto& item = l->items[i];
                    PanelNodesModel::Row r;
                    r.key = key + "/" + item.id;
                    r.kind = "listItem";
                    r.depth = depth + 1;
                    // Items touch one another; the gap given goes above the first.
                    r.gap = i == 0 ? gap : 0;
                    r.first = i == 0;
                    r.item = &item;
                    r.path = path;
                    // The item's index extends the list's path, so a range taken for the list
                    // covers its items.
                    r.path.push_back(static_cast<std::uint32_t>(i));
                    // The item's own id counts as a control, because an item can be sending or
                    // waiting itself, besides the actions it holds.
                    r.controls.push_back(item.id);
                    collectControls(item.actions, r.controls);
                    rows.push_back(std::move(r));
                }
            });
            return;
        }
        leaf(node, key, depth, gap, std::string(pnl::node_type(node)));
    }
};

// A section's header row is its title and look; its children are compared as their own rows.
bool sameNode(const Node* a, const Node* b) {
    // List item rows have no node, so two nulls must compare as equal here and leave the decision
    // to the items.
    if (!a || !b) return a == b;
    const auto* sa = std::get_if<Node::Section>(&a->value);
    const auto* sb = std::get_if<Node::Section>(&b->value);
    // Comparing whole sections would redraw the header whenever something deep inside changed.
    if (sa || sb) return sa && sb && sa->id == sb->id && sa->title == sb->title && sa->collapsible == sb->collapsible;
    return *a == *b;
}

// Decides whether a cached drawing can be kept, so whatever drawing, itemDrawing or draw reads
// must be compared here. Both rows' pointers are followed, which is why the old tree has to be
// alive while apply runs.
bool sameContent(const PanelNodesModel::Row& a, const PanelNodesModel::Row& b) {
    const bool sameItem = a.item && b.item ? *a.item == *b.item : a.item == b.item;
    return sameItem && sameNode(a.node, b.node) && a.first == b.first && a.expanded == b.expanded;
}

// What the view reads through other roles than the drawing. A row differing only here keeps its
// drawing but still needs a dataChanged.
bool samePlace(const PanelNodesModel::Row& a, const PanelNodesModel::Row& b) {
    return a.depth == b.depth && a.opens == b.opens && a.closes == b.closes && a.gap == b.gap;
}

// Needs either item or node set; the item wins.
void draw(PanelNodesModel::Row& r) {
    if (r.item) {
        r.drawing = itemDrawing(*r.item, r.key, r.first);
    } else {
        r.drawing = drawing(*r.node, r.key);
        if (r.kind == "section") r.drawing["expanded"] = r.expanded;
    }
}

std::set<std::string> waitingIds(const AgentPanel* panel) {
    std::set<std::string> out;
    if (panel)
        for (const auto& e : panel->pendingEvents) out.insert(e.nodeId);
    return out;
}

} // namespace

// Reads back what linkMap wrote, ignoring "symbol". A missing text key reads as an empty string
// and still gives a link; an unknown kind gives nullopt.
std::optional<pnl::PanelLink> panelLinkFrom(const QVariantMap& link) {
    const auto kind = link.value("kind").toString();
    const auto text = [&](const char* key) { return link.value(key).toString().toStdString(); };
    if (kind == "file") {
        pnl::PanelFileLink l{text("path"), std::nullopt};
        if (auto line = link.value("line"); line.isValid() && !line.isNull()) l.line = line.toUInt();
        return l;
    }
    if (kind == "chat") {
        pnl::PanelChatLink l{text("sessionId"), std::nullopt};
        if (auto seq = link.value("seq"); seq.isValid() && !seq.isNull()) l.seq = seq.toLongLong();
        return l;
    }
    if (kind == "workspace") return pnl::PanelWorkspaceLink{text("workspaceId")};
    if (kind == "url") return pnl::PanelUrlLink{text("url")};
    return std::nullopt;
}

PanelNodesModel::PanelNodesModel(QObject* parent) : QAbstractListModel(parent) {}

// Pairs nodes with their ids, or with "#" and the position for those without. The pointers go into
// the given vector and hold until it changes. Repeated ids are passed on as they are; drawings
// tells them apart.
std::vector<std::pair<std::string, const PanelNode*>> PanelNodesModel::identified(const std::vector<PanelNode>& nodes) {
    std::vector<std::pair<std::string, const PanelNode*>> out;
    out.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto* id = pnl::node_id(nodes[i]);
        out.emplace_back(id ? *id : "#" + std::to_string(i), &nodes[i]);
    }
    return out;
}

void PanelNodesModel::setController(AgentPanelController* controller) {
    if (controller == controller_) return;
    // Without this the model would go on rebuilding at the signals of a controller it no longer
    // shows.
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    controller_ = controller;
    if (controller_) {
        connections_.push_back(connect(controller_, &AgentPanelController::panelChanged, this, [this] { rebuild(); }));
        connections_.push_back(connect(controller_, &AgentPanelController::nodeChanged, this, &PanelNodesModel::nodeChanged));
    }
    emit controllerChanged();
    // Also run for a null controller, where it empties the rows and the waiting marks.
    rebuild();
}

void PanelNodesModel::rebuild() {
    const auto* p = controller_ ? controller_->panel() : nullptr;
    if (!p) {
        // The rows go before the tree they point into.
        apply(0, rows_.size(), {});
        body_.reset();
        // A web body on either side skips patching: a web root draws no rows and is shown through
        // rootWeb, so there is nothing to match row by row.
        indexControls();
    } else if (!body_ || std::holds_alternative<Node::Web>(p->body.value) ||
               std::holds_alternative<Node::Web>(body_->value)) {
        rebuildAll(p->body);
    } else {
        std::vector<std::uint32_t> path;
        // The path starts empty for the root, and Place{} has to mean what rebuildAll gives walk:
        // an empty key, depth 0 and gap 0. A false return may leave the held tree partly updated,
        // and the full layout then replaces it.
        if (!patch(*body_, p->body, Place{}, path)) rebuildAll(p->body);
        indexControls();
    }
    // After indexControls, because it looks up rows by control id.
    markWaiting();
    // The title and a web root's page are all the root shows of the record.
    const auto title = panelTitle();
    const bool web = isWebRoot();
    // A web root is announced at each rebuild, since its page may have changed under the same
    // title. Comparing with webRoot_ adds one more signal when the body stops being a web page.
    if (title != title_ || web || web != webRoot_) {
        title_ = title;
        webRoot_ = web;
        emit rootChanged();
    }
}

// Takes a body directly, without the controller, and announces the root whether or not it changed.
void PanelNodesModel::rebuild(const PanelNode& body) {
    rebuildAll(body);
    emit rootChanged();
}

void PanelNodesModel::rebuildAll(const PanelNode& body) {
    // The old tree stays until the new rows are compared with the rows that point into it.
    auto next = std::make_unique<PanelNode>(body);
    Layout layout{collapsed_, {}, {}};
    layout.rows.reserve(rows_.size());
    if (!std::holds_alternative<Node::Web>(next->value)) layout.walk(*next, "", 0, 0);
    apply(0, rows_.size(), std::move(layout.rows));
    // Moving the pointer doesn't move the node, so the rows laid out from *next stay valid. The
    // old tree is freed here, when no row points into it any more.
    body_ = std::move(next);
    indexControls();
}

// Brings `mine` (the held tree) to `theirs` where they differ: a container whose children keep
// their keys passes the change down to them, anything else is laid out again. False when the
// change reaches rows outside the subtree, which only the whole layout gets right.
bool PanelNodesModel::patch(PanelNode& mine, const PanelNode& theirs, const Place& at, std::vector<std::uint32_t>& path) {
    if (mine == theirs) return true;
    // Passes a change down to the children. Depth and gaps have to repeat what stack would give
    // them, with the first child taking the container's own gap. When ids or the number of
    // children differ, the whole container is laid out again.
    const auto children = [&](std::vector<Node>& m, const std::vector<Node>& t, int depth, int first, int between) {
        if (!sameKeys(m, t)) return relayout(mine, theirs, at, path);
        for (std::size_t i = 0; i < m.size(); ++i) {
            if (m[i] == t[i]) continue;
            path.push_back(static_cast<std::uint32_t>(i));
            const bool ok = patch(m[i], t[i], Place{childKey(at.key, t[i], i), depth, i == 0 ? first : between}, path);
            // Popped before the result is tested, so the path is whole again on failure too.
            path.pop_back();
            if (!ok) return false;
        }
        return true;
    };
    if (auto* c = std::get_if<Node::Column>(&mine.value)) {
        const auto* t = std::get_if<Node::Column>(&theirs.value);
        if (t && t->id == c->id) return children(c->children, t->children, at.depth, at.gap, columnGap);
    } else if (auto* r = std::get_if<Node::Row>(&mine.value)) {
        const auto* t = std::get_if<Node::Row>(&theirs.value);
        // An inline row is a single model row, so a change to one of its children redraws all of
        // it through relayout. So does a row that turns from inline to stacked or back.
        if (t && t->id == r->id && !isInlineRow(*r) && !isInlineRow(*t))
            return children(r->children, t->children, at.depth, at.gap, rowGap);
    } else if (auto* s = std::get_if<Node::Section>(&mine.value)) {
        const auto* t = std::get_if<Node::Section>(&theirs.value);
        if (t && t->id == s->id && t->collapsible == s->collapsible) {
            if (t->title != s->title) {
                // Set before drawing, because the header row points at this node and draw reads
                // the title from it.
                s->title = t->title;
                // The header has the section's own path, which sorts before its children's, so it
                // is the first row of the range.
                const auto row = rangeOf(path).first;
                if (row >= rows_.size() || rows_[row].node != &mine) return false;
                draw(rows_[row]);
                emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
            }
            // Taken over all the same, so that toggleSection, which lays out from the held tree,
            // shows the new children when the section opens.
            if (s->collapsible && collapsed_.contains(at.key)) {
                // Folded: its children draw no rows.
                s->children = t->children;
                return true;
            }
            return children(s->children, t->children, at.depth + 1, headerGap, columnGap);
        }
    }
    return relayout(mine, theirs, at, path);
}

// Lays one subtree out again over the rows it drew, keeping the card edges that the cards
// around it put on its first and last rows.
bool PanelNodesModel::relayout(PanelNode& mine, const PanelNode& theirs, const Place& at, std::vector<std::uint32_t>& path) {
    const auto [from, to] = rangeOf(path);
    // Laid out alone, the old subtree shows which card edges are its own. What the held rows have
    // beyond that comes from the cards around it: if the first row holds 2 opens and this layout
    // gives 1, the surplus of 1 is carried over to the new first row.
    Layout before{collapsed_, {}, path};
    before.walk(mine, at.key, at.depth, at.gap);
    Layout after{collapsed_, {}, path};
    after.walk(theirs, at.key, at.depth, at.gap);
    // A subtree that draws no rows, before or after, moves the edges of the cards around it.
    if (before.rows.empty() || after.rows.empty() || before.rows.size() != to - from) return false;
    after.rows.front().opens += rows_[from].opens - before.rows.front().opens;
    after.rows.back().closes += rows_[to - 1].closes - before.rows.back().closes;
    // Taken now, as the vector is moved away in the next step.
    const auto count = after.rows.size();
    apply(from, to - from, std::move(after.rows));
    // The rows point into the record; point them into the model's own copy.
    mine = theirs;
    Layout own{collapsed_, {}, path};
    own.walk(mine, at.key, at.depth, at.gap);
    for (std::size_t i = 0; i < count; ++i) {
        rows_[from + i].node = own.rows[i].node;
        rows_[from + i].item = own.rows[i].item;
    }
    return true;
}

// Gives the rows of a subtree as a half-open range. The binary search needs rows in path order, as
// Layout emits them, with a prefix before its extensions. For path {2,1} the end is sought at
// {2,2}, so {2,1}, {2,1,0} and {2,1,5} are in and {2,2} is out. An empty path is the root and
// takes all rows.
std::pair<std::size_t, std::size_t> PanelNodesModel::rangeOf(const std::vector<std::uint32_t>& path) const {
    if (path.empty()) return {0, rows_.size()};
    const auto before = [](const Row& r, const std::vector<std::uint32_t>& p) { return r.path < p; };
    const auto from = std::lower_bound(rows_.begin(), rows_.end(), path, before);
    auto past = path;
    past.back() += 1;
    const auto to = std::lower_bound(from, rows_.end(), past, before);
    return {static_cast<std::size_t>(from - rows_.begin()), static_cast<std::size_t>(to - rows_.begin())};
}

void PanelNodesModel::apply(std::size_t from, std::size_t count, std::vector<Row> next) {
    // A new drawing only for a row whose node changed; `next` takes the place of `count` rows.
    const auto sameRow = [](const Row& a, const Row& b) { return a.key == b.key && a.kind == b.kind; };
    const std::size_t oldN = count, newN = next.size();
    const auto was = [&](std::size_t i) -> Row& { return rows_[from + i]; };
    // Matching rows are trimmed off both ends, so one block is removed and one inserted. Going
    // from A B C D to A X D gives head 1, tail 1, two rows out and one in. The tail is limited to
    // what the head left over, so that no row is counted twice.
    std::size_t head = 0;
    while (head < oldN && head < newN && sameRow(was(head), next[head])) ++head;
    std::size_t tail = 0;
    while (tail < oldN - head && tail < newN - head && sameRow(was(oldN - 1 - tail), next[newN - 1 - tail])) ++tail;
    const std::size_t oldMid = oldN - head - tail, newMid = newN - head - tail;

    // Rows that come in between: one that only moved keeps its drawing.
    if (newMid > 0) {
        std::unordered_map<std::string, const Row*> old;
        old.reserve(oldMid);
        // Must happen before the erase below, since the map points at rows held in rows_. If a key
        // occurs twice, emplace keeps the first.
        for (std::size_t i = head; i < head + oldMid; ++i) old.emplace(was(i).key, &was(i));
        for (std::size_t i = head; i < head + newMid; ++i) {
            auto& r = next[i];
            auto o = old.find(r.key);
            if (o != old.end() && o->second->kind == r.kind && sameContent(*o->second, r)) r.drawing = o->second->drawing;
            else draw(r);
        }
    }

    if (oldMid > 0 || newMid > 0) controlsMoved_ = true;
    // Brings one held row to its new state. Changed content is drawn anew, a changed place keeps
    // the drawing, and a row with neither change emits nothing, so the view leaves it alone.
    auto update = [&](std::size_t at, std::size_t to) {
        auto& row = rows_[at];
        auto& now = next[to];
        if (!sameContent(row, now)) {
            draw(now);
        } else if (samePlace(row, now)) {
            // Kept as it is, pointing into the new tree: the old one goes after this.
            if (row.controls != now.controls) {
                row.controls = std::move(now.controls);
                controlsMoved_ = true;
            }
            row.node = now.node;
            row.item = now.item;
            return;
        } else {
            // Handed over before the row is replaced, or the drawing would be lost with it.
            now.drawing = row.drawing;
        }
        controlsMoved_ = controlsMoved_ || row.controls != now.controls;
        row = std::move(now);
        emit dataChanged(index(static_cast<int>(at)), index(static_cast<int>(at)));
    };
    for (std::size_t i = 0; i < head; ++i) update(from + i, i);

    // Removal comes first, so the same index serves for the insertion. Qt wants an inclusive last
    // row, hence the -1, and the change to rows_ must lie between the begin and end calls.
    const auto first = static_cast<std::ptrdiff_t>(from + head);
    if (oldMid > 0) {
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first) + static_cast<int>(oldMid) - 1);
        rows_.erase(rows_.begin() + first, rows_.begin() + first + static_cast<std::ptrdiff_t>(oldMid));
        endRemoveRows();
    }
    if (newMid > 0) {
        beginInsertRows({}, static_cast<int>(first), static_cast<int>(first) + static_cast<int>(newMid) - 1);
        rows_.insert(rows_.begin() + first, std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(head)),
                     std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(head + newMid)));
        endInsertRows();
    }
    // By now the removed and inserted rows have shifted the tail, so its first row is at from +
    // head + newMid. In the example above D is row 2, taken from next[2].
    for (std::size_t i = 0; i < tail; ++i) update(from + head + newMid + i, newN - tail + i);
    if (oldN != newN) emit countChanged();
}

// Which rows draw which controls changes only when rows come, go or change their controls.
void PanelNodesModel::indexControls() {
    // apply raises the flag, so calling this after an update that moved nothing costs next to
    // nothing. Until it runs, the row numbers in rowsByControl_ may be out of date.
    if (!controlsMoved_) return;
    controlsMoved_ = false;
    rowsByControl_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        for (const auto& id : rows_[i].controls) rowsByControl_[id].push_back(static_cast<int>(i));
}

// The host's held events are the panel's, not the tree's: a control whose event came or went
// redraws its waiting mark even when its node is unchanged.
void PanelNodesModel::markWaiting() {
    auto now = waitingIds(controller_ ? controller_->panel() : nullptr);
    if (now == waiting_) return;
    std::vector<std::string> changed;
    // Yields the ids in just one of the sets: going from {a, b} to {b, c} refreshes a and c. It
    // needs sorted input, which std::set provides.
    std::set_symmetric_difference(now.begin(), now.end(), waiting_.begin(), waiting_.end(), std::back_inserter(changed));
    waiting_ = std::move(now);
    for (const auto& id : changed) nodeChanged(QString::fromStdString(id));
}

void PanelNodesModel::nodeChanged(const QString& nodeId) {
    auto r = rowsByControl_.find(nodeId.toStdString());
    if (r == rowsByControl_.end()) return;
    // Live state isn't stored in the row, so naming the role is enough to have the view read it
    // again. A control inside an inline row or an item refreshes the row that draws it.
    for (int row : r->second) emit dataChanged(index(row), index(row), {FieldsRole});
}

void PanelNodesModel::toggleSection(const QString& key) {
    const auto k = key.toStdString();
    // erase returns how many keys it removed, so a key not in the set is added and one found is
    // dropped. The set outlives rebuilds, so a section keeps its fold as long as its key stays the
    // same.
    if (!collapsed_.erase(k)) collapsed_.insert(k);
    if (body_) {
        // A copy, because rebuildAll replaces the tree in body_ while its argument is still a
        // reference.
        const PanelNode body = *body_;
        rebuild(body);
    }
}

namespace {

// Completes a drawing with the state the controller holds at this moment. It works on the copy
// made by fields, so the cached drawing never goes stale when a control is used. Without a
// controller the stored values are shown and nothing is sending or waiting.
void addLive(QVariantMap& m, const AgentPanelController* c) {
    const auto kind = m.value("kind").toString();
    const auto id = m.value("id").toString().toStdString();
    if (kind == "row" || kind == "column") {
        auto children = m.value("children").toList();
        for (auto& child : children) {
            // toMap gives a copy, so the completed map has to be written back into the list, and
            // the list into the drawing.
            auto cm = child.toMap();
            addLive(cm, c);
            child = cm;
        }
        m["children"] = children;
        return;
    }
    const bool sending = c && c->isSending(id);
    const bool waiting = c && c->isWaitingFor(id);
    if (kind == "button" || kind == "toggle" || kind == "picker" || kind == "textField" || kind == "listItem") {
        m["sending"] = sending;
        m["waiting"] = waiting;
        m["help"] = waiting ? qs(PanelWaitingText::caption) : QString();
    }
    // The stored value is passed along, and the controller's answer is what the view shows; an
    // item's check and a picker's selection work the same way.
    if (kind == "toggle") m["on"] = c ? c->flag(id, m.value("storedOn").toBool()) : m.value("storedOn").toBool();
    if (kind == "picker") {
        const auto stored = m.value("storedSelected").toString();
        m["selection"] = c ? q(c->selection(id, stored.toStdString())) : stored;
    }
    if (kind == "listItem") {
        m["checked"] = c ? c->flag(id, m.value("storedChecked").toBool()) : m.value("storedChecked").toBool();
        auto actions = m.value("actions").toList();
        for (auto& a : actions) {
            auto am = a.toMap();
            addLive(am, c);
            a = am;
        }
        m["actions"] = actions;
    }
    if (kind == "textField") {
        const auto value = m.value("value").toString();
        const auto qid = QString::fromStdString(id);
        // The draft is the text being typed, kept apart from "value", which is what the record
        // holds.
        m["draft"] = c ? c->draft(qid) : QString();
        m["canSubmit"] = c && c->canSubmit(qid);
        // Waiting is tested first and so wins over "sent". For the value "blue" the line is the
        // waiting caption followed by ": blue", and "Sent: blue" once no event is held. An empty
        // value that isn't waiting clears the status.
        if (waiting) {
            m["status"] = QStringLiteral("waiting");
            m["statusText"] = qs(PanelWaitingText::caption) + ": " + value;
        } else if (!value.isEmpty()) {
            m["status"] = QStringLiteral("sent");
            m["statusText"] = "Sent: " + value;
        } else {
            m["status"] = QString();
            m["statusText"] = QString();
        }
    }
}

} // namespace

QVariantMap PanelNodesModel::fields(const Row& row) const {
    auto m = row.drawing;
    addLive(m, controller_);
    return m;
}

// A flat list: an index that is itself a row has no children.
int PanelNodesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant PanelNodesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const auto& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KeyRole: return q(r.key);
    case KindRole: return q(r.kind);
    case DepthRole: return r.depth;
    case OpensRole: return r.opens;
    case ClosesRole: return r.closes;
    case GapRole: return r.gap;
    // Put together at each read, so a dataChanged for this role is all it takes to show new live
    // state.
    case FieldsRole: return fields(r);
    default: return {};
    }
}

QHash<int, QByteArray> PanelNodesModel::roleNames() const {
    return {{KeyRole, "key"}, {KindRole, "kind"},     {DepthRole, "depth"}, {OpensRole, "opens"},
            {ClosesRole, "closes"}, {GapRole, "gap"}, {FieldsRole, "fields"}};
}

QVariantMap PanelNodesModel::get(int row) const {
    if (row < 0 || row >= count()) return {};
    auto m = fields(rows_[static_cast<std::size_t>(row)]);
    // Depth is a role of its own and not part of the drawing, so it is added for callers that get
    // one map. A row out of range gives an empty map.
    m["depth"] = rows_[static_cast<std::size_t>(row)].depth;
    return m;
}

// A linear search that returns the first match, or -1 if the key draws no row, as for a node
// inside a collapsed section.
int PanelNodesModel::indexOf(const QString& key) const {
    const auto k = key.toStdString();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == k) return static_cast<int>(i);
    return -1;
}

bool PanelNodesModel::isWebRoot() const { return body_ && std::holds_alternative<Node::Web>(body_->value); }

QVariantMap PanelNodesModel::rootWeb() const {
    if (!isWebRoot()) return {};
    // Drawn afresh at each call, with the same empty key the root has in a layout, since a web
    // root has no row to cache it.
    return drawing(*body_, "");
}

// Read from the controller's panel, as body_ holds only the node tree; title_ is kept just to
// notice a change.
QString PanelNodesModel::panelTitle() const {
    const auto* p = controller_ ? controller_->panel() : nullptr;
    return p ? q(p->title) : QString();
}

} // namespace mgkit
