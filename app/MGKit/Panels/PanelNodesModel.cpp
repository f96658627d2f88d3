#include "MGKit/Panels/PanelNodesModel.hpp"

#include <algorithm>

#include <QLocale>

#include "MGKit/Markdown/MarkdownBlocks.hpp"
#include "MGKit/Panels/PanelWebAddress.hpp"

namespace mgkit {

namespace pnl = mg_proto::panel;
using Node = pnl::PanelNode;

namespace {

constexpr int columnGap = 14;
constexpr int rowGap = 8;
constexpr int headerGap = 10;

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

// One line of Markdown as the rich text a label draws.
QString inlineHtml(const std::string& text) {
    const auto blocks = Markdown::blocks(text);
    MarkdownRuns runs;
    for (const auto& b : blocks) {
        if (!runs.empty()) runs.push_back({" ", MarkdownRun::plain, std::nullopt});
        if (b.kind == MarkdownBlock::Kind::paragraph || b.kind == MarkdownBlock::Kind::heading)
            runs.insert(runs.end(), b.runs.begin(), b.runs.end());
        else if (b.kind == MarkdownBlock::Kind::code)
            runs.push_back({b.code, MarkdownRun::code, std::nullopt});
    }
    return Markdown::richText(runs);
}

QString number(double v) { return QLocale().toString(v, 'g', 15); }

QVariantMap linkMap(const pnl::PanelLink& link) {
    QVariantMap m;
    std::visit(
        [&](const auto& l) {
            using L = std::decay_t<decltype(l)>;
            if constexpr (std::is_same_v<L, pnl::PanelFileLink>) {
                m["kind"] = "file";
                m["path"] = q(l.path);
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

// Kinds a row node lays side by side in one drawn row.
bool isInline(const Node& n) {
    return std::holds_alternative<Node::Button>(n.value) || std::holds_alternative<Node::Toggle>(n.value) ||
           std::holds_alternative<Node::Picker>(n.value) || std::holds_alternative<Node::Text>(n.value) ||
           std::holds_alternative<Node::Heading>(n.value) || std::holds_alternative<Node::Link>(n.value) ||
           std::holds_alternative<Node::Progress>(n.value) || std::holds_alternative<Node::TextField>(n.value);
}

QVariantMap drawing(const Node& node, const std::string& key);

QVariantList drawings(const std::vector<Node>& nodes, const std::string& parentKey) {
    QVariantList out;
    for (const auto& [k, n] : PanelNodesModel::identified(nodes)) out.push_back(drawing(*n, parentKey + "/" + k));
    return out;
}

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
            } else if constexpr (std::is_same_v<R, Node::Heading>) {
                m["text"] = q(r.text);
            } else if constexpr (std::is_same_v<R, Node::Progress>) {
                m["label"] = q(r.label);
                m["valueText"] = number(r.value) + " / " + number(r.total);
                m["fraction"] = r.total > 0 ? std::clamp(std::min(r.value, r.total) / r.total, 0.0, 1.0) : 0.0;
            } else if constexpr (std::is_same_v<R, Node::Code>) {
                m["text"] = q(r.text);
                m["language"] = q(r.language);
            } else if constexpr (std::is_same_v<R, Node::Image>) {
                m["attachmentId"] = q(r.attachmentId);
                m["caption"] = q(r.caption);
            } else if constexpr (std::is_same_v<R, Node::Web>) {
                m["source"] = q(r.source);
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
                m["storedOn"] = r.on;
            } else if constexpr (std::is_same_v<R, Node::Picker>) {
                m["label"] = q(r.label);
                QVariantList options;
                for (const auto& o : r.options) options.push_back(QVariantMap{{"value", q(o.value)}, {"title", q(o.title)}});
                m["options"] = options;
                m["storedSelected"] = q(r.selected);
            } else if constexpr (std::is_same_v<R, Node::Table>) {
                QStringList columns;
                for (const auto& c : r.columns) columns << q(c);
                QVariantList rows;
                for (const auto& row : r.rows) {
                    QStringList cells;
                    for (const auto& c : row) cells << inlineHtml(c);
                    rows.push_back(cells);
                }
                m["columns"] = columns;
                m["rows"] = rows;
            } else if constexpr (std::is_same_v<R, Node::KeyValue>) {
                QVariantList rows;
                for (const auto& p : r.rows) rows.push_back(QVariantMap{{"key", q(p.key)}, {"value", inlineHtml(p.value)}});
                m["rows"] = rows;
            } else if constexpr (std::is_same_v<R, Node::Section>) {
                m["title"] = q(r.title);
                m["collapsible"] = r.collapsible;
            } else if constexpr (std::is_same_v<R, Node::Row>) {
                m["children"] = drawings(r.children, key);
            }
        },
        node.value);
    return m;
}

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
    m["first"] = first;
    return m;
}

void collectControls(const Node& n, std::vector<std::string>& out);

void collectControls(const std::vector<Node>& nodes, std::vector<std::string>& out) {
    for (const auto& n : nodes) collectControls(n, out);
}

void collectControls(const Node& n, std::vector<std::string>& out) {
    if (std::holds_alternative<Node::Button>(n.value) || std::holds_alternative<Node::TextField>(n.value) ||
        std::holds_alternative<Node::Toggle>(n.value) || std::holds_alternative<Node::Picker>(n.value))
        out.push_back(*pnl::node_id(n));
    if (const auto* r = std::get_if<Node::Row>(&n.value)) collectControls(r->children, out);
}

struct Layout {
    const std::set<std::string>& collapsed;
    std::vector<PanelNodesModel::Row> rows;

    void leaf(const Node& node, const std::string& key, int depth, int gap, std::string kind) {
        PanelNodesModel::Row r;
        r.key = key;
        r.kind = std::move(kind);
        r.depth = depth;
        r.gap = gap;
        r.node = &node;
        // A section's header holds no controls; its children are rows of their own.
        if (!std::holds_alternative<Node::Section>(node.value)) collectControls(node, r.controls);
        rows.push_back(std::move(r));
    }

    // Children under one another; the first takes the gap given.
    void stack(const std::vector<Node>& nodes, const std::string& parent, int depth, int gap, int between) {
        bool first = true;
        for (const auto& [k, n] : PanelNodesModel::identified(nodes)) {
            walk(*n, parent + "/" + k, depth, first ? gap : between);
            first = false;
        }
    }

    // Rows emitted by `body` stand in one card.
    template <class F>
    void card(F body) {
        const auto before = rows.size();
        body();
        if (rows.size() == before) return;
        rows[before].opens += 1;
        rows.back().closes += 1;
    }

    void walk(const Node& node, const std::string& key, int depth, int gap) {
        if (const auto* c = std::get_if<Node::Column>(&node.value)) return stack(c->children, key, depth, gap, columnGap);
        if (const auto* r = std::get_if<Node::Row>(&node.value)) {
            if (!r->children.empty() && std::all_of(r->children.begin(), r->children.end(), isInline))
                return leaf(node, key, depth, gap, "row");
            return stack(r->children, key, depth, gap, rowGap);
        }
        if (const auto* s = std::get_if<Node::Section>(&node.value)) {
            const bool expanded = !s->collapsible || !collapsed.contains(key);
            leaf(node, key, depth, gap, "section");
            rows.back().expanded = expanded;
            if (expanded) card([&] { stack(s->children, key, depth + 1, headerGap, columnGap); });
            return;
        }
        if (const auto* l = std::get_if<Node::List>(&node.value)) {
            const auto before = rows.size();
            card([&] {
                bool first = true;
                for (const auto& item : l->items) {
                    PanelNodesModel::Row r;
                    r.key = key + "/" + item.id;
                    r.kind = "listItem";
                    r.depth = depth + 1;
                    r.gap = first ? gap : 0;
                    r.first = first;
                    r.item = &item;
                    r.controls.push_back(item.id);
                    collectControls(item.actions, r.controls);
                    rows.push_back(std::move(r));
                    first = false;
                }
            });
            (void)before;
            return;
        }
        leaf(node, key, depth, gap, std::string(pnl::node_type(node)));
    }
};

// A section's header row is its title and look; its children are compared as their own rows.
bool sameNode(const Node* a, const Node* b) {
    if (!a || !b) return a == b;
    const auto* sa = std::get_if<Node::Section>(&a->value);
    const auto* sb = std::get_if<Node::Section>(&b->value);
    if (sa || sb) return sa && sb && sa->id == sb->id && sa->title == sb->title && sa->collapsible == sb->collapsible;
    return *a == *b;
}

bool sameContent(const PanelNodesModel::Row& a, const PanelNodesModel::Row& b) {
    const bool sameItem = a.item && b.item ? *a.item == *b.item : a.item == b.item;
    return sameItem && sameNode(a.node, b.node) && a.first == b.first && a.expanded == b.expanded;
}

bool samePlace(const PanelNodesModel::Row& a, const PanelNodesModel::Row& b) {
    return a.depth == b.depth && a.opens == b.opens && a.closes == b.closes && a.gap == b.gap;
}

} // namespace

PanelNodesModel::PanelNodesModel(QObject* parent) : QAbstractListModel(parent) {}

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
    for (auto& c : connections_) disconnect(c);
    connections_.clear();
    controller_ = controller;
    if (controller_) {
        connections_.push_back(connect(controller_, &AgentPanelController::panelChanged, this, [this] { rebuild(); }));
        connections_.push_back(connect(controller_, &AgentPanelController::nodeChanged, this, &PanelNodesModel::nodeChanged));
    }
    emit controllerChanged();
    rebuild();
}

void PanelNodesModel::rebuild() {
    const auto* p = controller_ ? controller_->panel() : nullptr;
    if (!p) {
        apply({});
        body_.reset();
        emit rootChanged();
        return;
    }
    if (body_ && *body_ == p->body) {
        // Only the panel's other fields changed: the waiting marks may have.
        if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1), {FieldsRole});
        emit rootChanged();
        return;
    }
    rebuild(p->body);
}

void PanelNodesModel::rebuild(const PanelNode& body) {
    // The old tree stays until the new rows are compared with the rows that point into it.
    auto next = std::make_shared<const PanelNode>(body);
    Layout layout{collapsed_, {}};
    layout.rows.reserve(rows_.size());
    if (!std::holds_alternative<Node::Web>(next->value)) layout.walk(*next, "", 0, 0);
    apply(std::move(layout.rows));
    body_ = std::move(next);
    emit rootChanged();
}

void PanelNodesModel::apply(std::vector<Row> next) {
    // A new drawing only for a row whose node changed.
    const auto draw = [](Row& r) {
        if (r.item) {
            r.drawing = itemDrawing(*r.item, r.key, r.first);
        } else {
            r.drawing = drawing(*r.node, r.key);
            if (r.kind == "section") r.drawing["expanded"] = r.expanded;
        }
    };
    const auto sameRow = [](const Row& a, const Row& b) { return a.key == b.key && a.kind == b.kind; };
    const std::size_t oldN = rows_.size(), newN = next.size();
    std::size_t head = 0;
    while (head < oldN && head < newN && sameRow(rows_[head], next[head])) ++head;
    std::size_t tail = 0;
    while (tail < oldN - head && tail < newN - head && sameRow(rows_[oldN - 1 - tail], next[newN - 1 - tail])) ++tail;
    const std::size_t oldMid = oldN - head - tail, newMid = newN - head - tail;

    // Rows that come in between: one that only moved keeps its drawing.
    if (newMid > 0) {
        std::unordered_map<std::string, const Row*> old;
        old.reserve(oldMid);
        for (std::size_t i = head; i < head + oldMid; ++i) old.emplace(rows_[i].key, &rows_[i]);
        for (std::size_t i = head; i < head + newMid; ++i) {
            auto& r = next[i];
            auto o = old.find(r.key);
            if (o != old.end() && o->second->kind == r.kind && sameContent(*o->second, r)) r.drawing = o->second->drawing;
            else draw(r);
        }
    }

    bool controlsMoved = oldMid > 0 || newMid > 0;
    auto update = [&](std::size_t from, std::size_t to) {
        auto& was = rows_[from];
        auto& now = next[to];
        if (!sameContent(was, now)) {
            draw(now);
        } else if (samePlace(was, now)) {
            // Kept as it is, pointing into the new tree: the old one goes after this.
            if (was.controls != now.controls) {
                was.controls = std::move(now.controls);
                controlsMoved = true;
            }
            was.node = now.node;
            was.item = now.item;
            return;
        } else {
            now.drawing = was.drawing;
        }
        controlsMoved = controlsMoved || was.controls != now.controls;
        was = std::move(now);
        emit dataChanged(index(static_cast<int>(from)), index(static_cast<int>(from)));
    };
    for (std::size_t i = 0; i < head; ++i) update(i, i);

    const int first = static_cast<int>(head);
    if (oldMid > 0) {
        beginRemoveRows({}, first, first + static_cast<int>(oldMid) - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(head),
                    rows_.begin() + static_cast<std::ptrdiff_t>(head + oldMid));
        endRemoveRows();
    }
    if (newMid > 0) {
        beginInsertRows({}, first, first + static_cast<int>(newMid) - 1);
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(head),
                     std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(head)),
                     std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(head + newMid)));
        endInsertRows();
    }
    for (std::size_t i = 0; i < tail; ++i) update(head + newMid + i, newN - tail + i);

    // Which rows draw which controls changes only when rows come, go or change their controls.
    if (controlsMoved) {
        rowsByControl_.clear();
        for (std::size_t i = 0; i < rows_.size(); ++i)
            for (const auto& id : rows_[i].controls) rowsByControl_[id].push_back(static_cast<int>(i));
    }
    if (oldN != newN) emit countChanged();
}

void PanelNodesModel::nodeChanged(const QString& nodeId) {
    auto r = rowsByControl_.find(nodeId.toStdString());
    if (r == rowsByControl_.end()) return;
    for (int row : r->second) emit dataChanged(index(row), index(row), {FieldsRole});
}

void PanelNodesModel::toggleSection(const QString& key) {
    const auto k = key.toStdString();
    if (!collapsed_.erase(k)) collapsed_.insert(k);
    if (body_) {
        auto body = body_;
        rebuild(*body);
    }
}

namespace {

void addLive(QVariantMap& m, const AgentPanelController* c) {
    const auto kind = m.value("kind").toString();
    const auto id = m.value("id").toString().toStdString();
    if (kind == "row") {
        auto children = m.value("children").toList();
        for (auto& child : children) {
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
        m["draft"] = c ? c->draft(qid) : QString();
        m["canSubmit"] = c && c->canSubmit(qid);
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
    m["depth"] = rows_[static_cast<std::size_t>(row)].depth;
    return m;
}

int PanelNodesModel::indexOf(const QString& key) const {
    const auto k = key.toStdString();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == k) return static_cast<int>(i);
    return -1;
}

bool PanelNodesModel::isWebRoot() const { return body_ && std::holds_alternative<Node::Web>(body_->value); }

QVariantMap PanelNodesModel::rootWeb() const {
    if (!isWebRoot()) return {};
    return drawing(*body_, "");
}

QString PanelNodesModel::panelTitle() const {
    const auto* p = controller_ ? controller_->panel() : nullptr;
    return p ? q(p->title) : QString();
}

} // namespace mgkit
