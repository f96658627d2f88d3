#include "MGUI/Transcript/MessageSelection.hpp"

#include <algorithm>

#include <QEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QRectF>

namespace mgui {
namespace {

// The message whose selection shows: a press in another clears it, as a document has one.
QPointer<MessageSelection> shownSelection;

int lengthOf(QQuickItem* text) { return text ? text->property("length").toInt() : 0; }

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

void MessageSelection::add(QQuickItem* text, const QString& prefix, const QString& separator) {
    if (!text) return;
    for (auto& b : blocks_)
        if (b.item == text) {
            b.prefix = prefix;
            b.separator = separator;
            return;
        }
    blocks_.push_back({text, prefix, separator});
    // A read-only text takes the left button's press even where it does not select; the
    // message's own mouse area behind it must get it. Its pointer handlers (hover, the
    // right-click menu) still see every event.
    text->installEventFilter(this);
    connect(text, &QObject::destroyed, this, [this] {
        blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.item.isNull(); }),
                      blocks_.end());
        active_ = false;
        emit selectionChanged();
    });
}

void MessageSelection::remove(QQuickItem* text) {
    if (text) text->removeEventFilter(this);
    blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.item == text; }),
                  blocks_.end());
}

// Document order: blocks stack downwards; side by side (table cells) they read left to right.
bool MessageSelection::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ||
            (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MessageSelection::sortBlocks() {
    blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.item.isNull(); }),
                  blocks_.end());
    if (!root_) return;
    std::stable_sort(blocks_.begin(), blocks_.end(), [this](const Block& a, const Block& b) {
        const auto pa = root_->mapFromItem(a.item, QPointF(0, 0));
        const auto pb = root_->mapFromItem(b.item, QPointF(0, 0));
        if (pa.y() + 0.5 < pb.y() || pb.y() + 0.5 < pa.y()) return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
}

MessageSelection::Place MessageSelection::placeAt(QPointF point) const {
    if (!root_ || blocks_.isEmpty()) return {};
    // The first block not wholly above the point; of a row of blocks beside each other, the one
    // the point is over (or the last one left of it).
    for (int i = 0; i < blocks_.size(); ++i) {
        auto* item = blocks_[i].item.data();
        if (!item->isVisible()) continue;
        const QRectF r = root_->mapRectFromItem(item, QRectF(0, 0, item->width(), item->height()));
        if (r.bottom() <= point.y()) continue;
        if (point.y() < r.top()) return {i, 0};
        int chosen = i;
        for (int j = i + 1; j < blocks_.size(); ++j) {
            auto* other = blocks_[j].item.data();
            if (!other->isVisible()) continue;
            const QRectF o = root_->mapRectFromItem(other, QRectF(0, 0, other->width(), other->height()));
            if (o.top() > point.y() || o.bottom() <= point.y()) break;
            if (o.left() <= point.x()) chosen = j;
        }
        auto* text = blocks_[chosen].item.data();
        return {chosen, positionIn(text, text->mapFromItem(root_, point))};
    }
    const int last = int(blocks_.size()) - 1;
    return {last, lengthOf(blocks_[last].item)};
}

void MessageSelection::press(qreal x, qreal y) {
    if (shownSelection && shownSelection != this) shownSelection->clear();
    shownSelection = this;
    sortBlocks();
    anchor_ = focus_ = placeAt({x, y});
    active_ = anchor_.block >= 0;
    apply();
}

void MessageSelection::extend(qreal x, qreal y) {
    if (!active_) return;
    focus_ = placeAt({x, y});
    if (focus_.block < 0 || anchor_.block >= blocks_.size()) return;
    apply();
}

void MessageSelection::selectWordAt(qreal x, qreal y) {
    press(x, y);
    if (!active_) return;
    auto* text = blocks_[anchor_.block].item.data();
    text->setProperty("cursorPosition", anchor_.position);
    QMetaObject::invokeMethod(text, "selectWord");
    anchor_.position = text->property("selectionStart").toInt();
    focus_ = {anchor_.block, text->property("selectionEnd").toInt()};
    emit selectionChanged();
}

void MessageSelection::selectAll() {
    if (shownSelection && shownSelection != this) shownSelection->clear();
    shownSelection = this;
    sortBlocks();
    if (blocks_.isEmpty()) return;
    anchor_ = {0, 0};
    focus_ = {int(blocks_.size()) - 1, lengthOf(blocks_.last().item)};
    active_ = true;
    apply();
}

void MessageSelection::clear() {
    const bool had = active_;
    active_ = false;
    for (const auto& b : blocks_)
        if (b.item) QMetaObject::invokeMethod(b.item.data(), "deselect");
    if (had) emit selectionChanged();
}

void MessageSelection::selectIn(int block, int start, int end) const {
    auto* text = blocks_[block].item.data();
    if (start == end) {
        QMetaObject::invokeMethod(text, "deselect");
        return;
    }
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, start), Q_ARG(int, end));
}

void MessageSelection::apply() {
    if (!active_) return;
    Place from = anchor_, to = focus_;
    if (to.block < from.block || (to.block == from.block && to.position < from.position)) std::swap(from, to);
    for (int i = 0; i < blocks_.size(); ++i) {
        if (!blocks_[i].item) continue;
        if (i < from.block || i > to.block) selectIn(i, 0, 0);
        else if (from.block == to.block) selectIn(i, from.position, to.position);
        else if (i == from.block) selectIn(i, from.position, lengthOf(blocks_[i].item));
        else if (i == to.block) selectIn(i, 0, to.position);
        else selectIn(i, 0, lengthOf(blocks_[i].item));
    }
    emit selectionChanged();
}

QString MessageSelection::selectedText() const {
    if (!active_) return {};
    Place from = anchor_, to = focus_;
    if (to.block < from.block || (to.block == from.block && to.position < from.position)) std::swap(from, to);
    QString out;
    bool first = true;
    for (int i = 0; i < blocks_.size(); ++i) {
        const auto& b = blocks_[i];
        if (!b.item) continue;
        const auto part = plainLines(b.item->property("selectedText").toString());
        // An empty table cell inside the selection keeps its place in its row.
        const bool keepsPlace = !b.separator.isEmpty() && i > from.block && i < to.block;
        if (part.isEmpty() && !keepsPlace) continue;
        const bool fromStart = b.item->property("selectionStart").toInt() == 0;
        if (!first) out += b.separator.isEmpty() ? QStringLiteral("\n") : b.separator;
        first = false;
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
        return link;
    }
    return {};
}

} // namespace mgui
