/*
 * Joins the text items of one message into a single selection that can run across blocks, although
 * each item can only select within itself. Points are turned into an item and a character
 * position, and the range between the anchor and the focus is then dealt out to the items as their
 * own selections. The copied text is read back from those items, with the document filling in
 * blocks that have none. Block order matters throughout, so the list is sorted before a point is
 * looked up. Two file-wide pointers let a new selection clear the one shown elsewhere.
 */
#include "MGUI/Transcript/MessageSelection.hpp"

#include <algorithm>

#include <QEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QRectF>

#include "MGKit/Markdown/MarkdownDocument.hpp"

namespace mgui {
namespace {

// The message whose selection shows: a press in another clears it, as a document has one.
QPointer<MessageSelection> shownSelection;
// Or the text outside a message whose selection shows.
QPointer<QQuickItem> shownText;

// Forgets the remembered text even when it is `keep`, so textSelected() sets it again afterwards.
// `keep` only spares that item the deselect call, which would wipe the selection just made in it.
void deselectShownText(const QQuickItem* keep) {
    if (shownText && shownText != keep) QMetaObject::invokeMethod(shownText.data(), "deselect");
    shownText = nullptr;
}

int lengthOf(QQuickItem* text) { return text ? text->property("length").toInt() : 0; }

// Asks the item by method name for the character nearest a point in the item's own coordinates;
// the position stays 0 if the call does not go through.
int positionIn(QQuickItem* text, QPointF local) {
    int position = 0;
    QMetaObject::invokeMethod(text, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, local.x()),
                              Q_ARG(qreal, local.y()));
    return position;
}

// Text items write paragraph and line separators of their own; a copy has line breaks.
QString plainLines(QString text) {
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    // Non-breaking spaces become ordinary ones. All three replacements are one character for one,
    // so the length stays the same.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

} // namespace

MessageSelection::MessageSelection(QObject* parent) : QObject(parent) {}

MessageSelection::~MessageSelection() {
    if (shownSelection == this) shownSelection = nullptr;
}

void MessageSelection::setRoot(QQuickItem* root) {
    if (root_ == root) return;
    root_ = root;
    emit rootChanged();
}

void MessageSelection::setDocument(QObject* document) {
    if (document_ == document) return;
    document_ = document;
    // The text of a whole selection comes from the document, so the cached copy is dropped along
    // with it.
    changed();
    emit documentChanged();
}

// Adding an item again only updates its data, so it gets no second event filter or destroyed
// connection. A negative `top` gives no place in the document, and sortBlocks() then goes by
// geometry.
void MessageSelection::add(QQuickItem* text, const QString& prefix, const QString& separator, int top) {
    if (!text) return;
    for (auto& b : blocks_)
        if (b.item == text) {
            b.prefix = prefix;
            b.separator = separator;
            b.top = top;
            textKnown_ = false;
            return;
        }
    blocks_.push_back({text, prefix, separator, top});
    // A read-only text takes the left button's press even where it does not select; the
    // message's own mouse area behind it must get it. Its pointer handlers (hover, the
    // right-click menu) still see every event.
    text->installEventFilter(this);
    connect(text, &QObject::destroyed, this, [this] {
        blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.item.isNull(); }),
                      blocks_.end());
        // A block scrolled away leaves the selection as it was; its text comes from the document.
        if (active_ && !whole_ && (anchor_.item.isNull() || focus_.item.isNull())) active_ = false;
        changed();
    });
    // A block made inside the selection shows its part of it.
    if (active_) {
        // apply() works with indices, and the new block was appended at the end, so it has to be
        // moved to its place first.
        sortBlocks();
        apply();
    }
}

void MessageSelection::remove(QQuickItem* text) {
    if (text) text->removeEventFilter(this);
    blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.item == text; }),
                  blocks_.end());
    textKnown_ = false;
}

// Document order: blocks stack downwards; side by side (table cells) they read left to right.
bool MessageSelection::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // A move reports no button of its own, so the held buttons are checked; a release no
        // longer lists its button as held, so the single button is checked too.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ||
            (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            // Returning true keeps the event from the text, and ignoring it lets it go on to what
            // lies behind.
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Destroyed items go first, since the comparison maps the items' positions. Known, different `top`
// values decide without geometry; otherwise y decides, then x. Within half a pixel counts as the
// same row: cells at y 10.0 and 10.3 are ordered by x.
void MessageSelection::sortBlocks() {
    blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.item.isNull(); }),
                  blocks_.end());
    if (!root_) return;
    std::stable_sort(blocks_.begin(), blocks_.end(), [this](const Block& a, const Block& b) {
        if (a.top != b.top && a.top >= 0 && b.top >= 0) return a.top < b.top;
        const auto pa = root_->mapFromItem(a.item, QPointF(0, 0));
        const auto pb = root_->mapFromItem(b.item, QPointF(0, 0));
        if (pa.y() + 0.5 < pb.y() || pb.y() + 0.5 < pa.y()) return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
}

// Gives -1 for a null or unlisted item; apply() and computeText() take that as an end they cannot
// place.
int MessageSelection::indexOf(const QQuickItem* item) const {
    if (!item) return -1;
    for (int i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].item == item) return i;
    return -1;
}

// Relies on sorted blocks. With blocks at y 0 to 20 and 30 to 50, a point at y 25 gives the start
// of the second, and one at y 60 the end of the last.
MessageSelection::Place MessageSelection::placeAt(QPointF point) const {
    if (!root_ || blocks_.isEmpty()) return {};
    const auto place = [this](int i, int position) { return Place{blocks_[i].item, blocks_[i].top, position}; };
    // The first block not wholly above the point; of a row of blocks beside each other, the one
    // the point is over (or the last one left of it).
    for (int i = 0; i < blocks_.size(); ++i) {
        auto* item = blocks_[i].item.data();
        if (!item || !item->isVisible()) continue;
        const QRectF r = root_->mapRectFromItem(item, QRectF(0, 0, item->width(), item->height()));
        if (r.bottom() <= point.y()) continue;
        if (point.y() < r.top()) return place(i, 0);
        int chosen = i;
        for (int j = i + 1; j < blocks_.size(); ++j) {
            auto* other = blocks_[j].item.data();
            if (!other || !other->isVisible()) continue;
            const QRectF o = root_->mapRectFromItem(other, QRectF(0, 0, other->width(), other->height()));
            if (o.top() > point.y() || o.bottom() <= point.y()) break;
            // Cells starting at x 0, 100 and 200 with a point at x 150 leave the second chosen.
            if (o.left() <= point.x()) chosen = j;
        }
        auto* text = blocks_[chosen].item.data();
        return place(chosen, positionIn(text, text->mapFromItem(root_, point)));
    }
    const int last = int(blocks_.size()) - 1;
    return place(last, lengthOf(blocks_[last].item));
}

void MessageSelection::changed() {
    // Cleared before the signal, so a listener that reads the text at once gets the new one.
    textKnown_ = false;
    emit selectionChanged();
}

void MessageSelection::press(qreal x, qreal y) {
    deselectShownText(nullptr);
    if (shownSelection && shownSelection != this) shownSelection->clear();
    shownSelection = this;
    sortBlocks();
    whole_ = false;
    // Both ends start at the same place, so a plain press is active but selects no characters
    // until extend() moves the focus.
    anchor_ = focus_ = placeAt({x, y});
    active_ = !anchor_.item.isNull();
    apply();
}

void MessageSelection::extend(qreal x, qreal y) {
    if (!active_ || whole_) return;
    sortBlocks();
    const auto to = placeAt({x, y});
    // Without a block to land on, the last focus stays.
    if (to.item.isNull()) return;
    focus_ = to;
    apply();
}

// The press puts the anchor in the block, the item finds the word around it, and its bounds become
// the two ends. In "hello world", position 8 gives 6 and 11. The item already shows the word, so
// apply() is not needed.
void MessageSelection::selectWordAt(qreal x, qreal y) {
    press(x, y);
    if (!active_) return;
    auto* text = anchor_.item.data();
    text->setProperty("cursorPosition", anchor_.position);
    QMetaObject::invokeMethod(text, "selectWord");
    anchor_.position = text->property("selectionStart").toInt();
    focus_ = anchor_;
    focus_.position = text->property("selectionEnd").toInt();
    changed();
}

void MessageSelection::selectAll() {
    deselectShownText(nullptr);
    if (shownSelection && shownSelection != this) shownSelection->clear();
    shownSelection = this;
    sortBlocks();
    // With a document the selection can stand without a single item, as its text is copied from
    // there.
    if (blocks_.isEmpty() && !document_) return;
    whole_ = true;
    active_ = true;
    apply();
}

void MessageSelection::textSelected(QQuickItem* text) {
    // Nothing to do when this text is already the shown one and no message selection competes with
    // it.
    if (!text || (shownText == text && !shownSelection)) return;
    deselectShownText(text);
    if (shownSelection) shownSelection->clear();
    shownSelection = nullptr;
    shownText = text;
}

void MessageSelection::clear() {
    const bool had = active_;
    active_ = false;
    whole_ = false;
    // Every item is deselected even when nothing was active, but the signal goes out only if there
    // was a selection to lose.
    for (const auto& b : blocks_)
        if (b.item) QMetaObject::invokeMethod(b.item.data(), "deselect");
    if (had) changed();
}

void MessageSelection::selectIn(int block, int start, int end) const {
    auto* text = blocks_[block].item.data();
    if (!text) return;
    if (start == end) {
        QMetaObject::invokeMethod(text, "deselect");
        return;
    }
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, start), Q_ARG(int, end));
}

void MessageSelection::apply() {
    if (!active_) return;
    // These defaults cover a whole selection; with no blocks `to` is -1 and the loop below does
    // nothing.
    int from = 0, to = int(blocks_.size()) - 1, fromPos = 0, toPos = to >= 0 ? lengthOf(blocks_[to].item) : 0;
    if (!whole_) {
        from = indexOf(anchor_.item);
        to = indexOf(focus_.item);
        fromPos = anchor_.position;
        toPos = focus_.position;
        if (from < 0 || to < 0) return changed();
        // A drag upwards is turned round in the local values only, so the anchor stays put for the
        // next move. Anchor at block 4, position 7 and focus at block 2, position 3 select block 2
        // from 3 on, all of block 3, and block 4 up to 7.
        if (to < from || (to == from && toPos < fromPos)) {
            std::swap(from, to);
            std::swap(fromPos, toPos);
        }
    }
    for (int i = 0; i < blocks_.size(); ++i) {
        if (!blocks_[i].item) continue;
        if (i < from || i > to) selectIn(i, 0, 0);
        else if (from == to) selectIn(i, fromPos, toPos);
        else if (i == from) selectIn(i, fromPos, lengthOf(blocks_[i].item));
        else if (i == to) selectIn(i, 0, toPos);
        else selectIn(i, 0, lengthOf(blocks_[i].item));
    }
    changed();
}

// Both bounds are included. Blocks with nothing to copy are skipped, so they leave no blank line.
QString MessageSelection::textOfBlocks(int from, int to) const {
    auto* document = qobject_cast<mgkit::MarkdownDocument*>(document_.data());
    QString out;
    if (!document) return out;
    for (int top = from; top <= to; ++top) {
        const auto part = document->copyText(top);
        if (part.isEmpty()) continue;
        if (!out.isEmpty()) out += QLatin1Char('\n');
        out += part;
    }
    return out;
}

QString MessageSelection::selectedText() const {
    // Built on the first read after a change, so a drag nobody reads from costs no text building.
    if (!textKnown_) {
        text_ = computeText();
        textKnown_ = true;
    }
    return text_;
}

QString MessageSelection::computeText() const {
    if (!active_) return {};
    if (whole_ && qobject_cast<mgkit::MarkdownDocument*>(document_.data())) {
        auto* document = qobject_cast<mgkit::MarkdownDocument*>(document_.data());
        return document->copyText();
    }
    int from = 0, to = int(blocks_.size()) - 1;
    if (!whole_) {
        from = indexOf(anchor_.item);
        to = indexOf(focus_.item);
        if (from < 0 || to < 0) return {};
        // Only the indices need swapping: the character ranges are already in the items, set by
        // apply() or by the word selection.
        if (to < from) std::swap(from, to);
    }
    QString out;
    bool first = true;
    int lastTop = from >= 0 && from < blocks_.size() ? blocks_[from].top : -1;
    for (int i = std::max(0, from); i <= to; ++i) {
        const auto& b = blocks_[i];
        if (!b.item) continue;
        // Blocks between two made ones that have no items of their own (far from the viewport).
        if (lastTop >= 0 && b.top > lastTop + 1) {
            // After a block with `top` 2, one with `top` 6 brings in 3 to 5 from the document.
            // Cells sharing a `top` leave no gap.
            const auto between = textOfBlocks(lastTop + 1, b.top - 1);
            if (!between.isEmpty()) {
                if (!first) out += QLatin1Char('\n');
                first = false;
                out += between;
            }
        }
        // The larger value is kept, so a block with a negative `top` does not make earlier blocks
        // count as missing.
        lastTop = std::max(lastTop, b.top);
        const auto part = plainLines(b.item->property("selectedText").toString());
        // An empty table cell inside the selection keeps its place in its row.
        const bool keepsPlace = !b.separator.isEmpty() && i > from && i < to;
        // With a tab as separator and no prefixes, cells "a", empty and "c" give "a", two tabs,
        // "c".
        if (part.isEmpty() && !keepsPlace) continue;
        const bool fromStart = b.item->property("selectionStart").toInt() == 0;
        if (!first) out += b.separator.isEmpty() ? QStringLiteral("\n") : b.separator;
        first = false;
        // A prefix belongs to the block's start: "-" before "item" gives "- item", while a
        // selection starting inside the word leaves it out.
        out += fromStart && !b.prefix.isEmpty() ? b.prefix + QLatin1Char(' ') + part : part;
    }
    return out;
}

QString MessageSelection::linkAt(qreal x, qreal y) const {
    if (!root_) return {};
    for (const auto& b : blocks_) {
        if (!b.item || !b.item->isVisible()) continue;
        const auto local = b.item->mapFromItem(root_, QPointF(x, y));
        if (!b.item->contains(local)) continue;
        QString link;
        QMetaObject::invokeMethod(b.item.data(), "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, local.x()),
                                  Q_ARG(qreal, local.y()));
        // The first visible block under the point answers for it, even when it has no link there.
        return link;
    }
    return {};
}

} // namespace mgui
