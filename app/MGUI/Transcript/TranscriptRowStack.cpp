#include "MGUI/Transcript/TranscriptRowStack.hpp"

#include <algorithm>
#include <vector>

#include <QQuickWindow>

namespace mgui {

TranscriptRowStack::TranscriptRowStack(QQuickItem* parent) : QQuickItem(parent) {}

void TranscriptRowStack::setViewTop(qreal y) {
    if (viewTop_ == y) return;
    viewTop_ = y;
    emit viewChanged();
    polish();
}

void TranscriptRowStack::setViewHeight(qreal h) {
    if (viewHeight_ == h) return;
    viewHeight_ = h;
    emit viewChanged();
    polish();
}

void TranscriptRowStack::setCullMargin(qreal m) {
    if (cullMargin_ == m) return;
    cullMargin_ = m;
    emit viewChanged();
    polish();
}

void TranscriptRowStack::setCulls(bool on) {
    if (culls_ == on) return;
    culls_ = on;
    emit viewChanged();
    polish();
}

void TranscriptRowStack::itemChange(ItemChange change, const ItemChangeData& value) {
    // The Repeater that makes the rows is a child too, of no height; it is no row.
    if (change == ItemChildAddedChange && value.item && value.item->inherits("QQuickRepeater")) {
        others_.insert(value.item);
    } else if (change == ItemChildAddedChange && value.item) {
        connect(value.item, &QQuickItem::heightChanged, this, &TranscriptRowStack::rowsChanged);
        // Shown, if near the viewport, by the layout before its first frame.
        if (culls_) value.item->setVisible(false);
        rowsChanged();
    } else if (change == ItemChildRemovedChange && value.item) {
        disconnect(value.item, nullptr, this, nullptr);
        others_.remove(value.item);
        rowsChanged();
    }
    QQuickItem::itemChange(change, value);
}

void TranscriptRowStack::rowsChanged() {
    dirty_ = true;
    polish();
}

void TranscriptRowStack::updatePolish() {
    std::vector<QQuickItem*> rows;
    const auto children = childItems();
    rows.reserve(std::size_t(children.size()));
    for (auto* child : children)
        if (!others_.contains(child)) rows.push_back(child);
    if (dirty_) {
        dirty_ = false;
        std::vector<qreal> tops(rows.size());
        qreal sum = 0;
        std::ptrdiff_t anchorAt = -1;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            tops[i] = sum;
            sum += rows[i]->height();
            if (rows[i] == anchor_) anchorAt = std::ptrdiff_t(i);
        }
        // The anchor keeps its place; every other row stands from it.
        const qreal shift = anchorAt >= 0 ? anchorY_ - tops[std::size_t(anchorAt)] : 0;
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->setY(tops[i] + shift);
        // The stack moves before its height tells anyone: whoever follows the height (the
        // viewport held on a row) reads the rows where they are.
        if (top_ != shift) {
            top_ = shift;
            emit firstRowYChanged();
        }
        setImplicitHeight(sum);
    }
    // Next time the row at the viewport's top stays put: what changes above it moves only the
    // rows above, what changes below only the rows below.
    anchor_ = nullptr;
    if (!rows.empty()) {
        const qreal at = top_ + viewTop_;
        auto it = std::upper_bound(rows.begin(), rows.end(), at, [](qreal y, const QQuickItem* r) { return y < r->y(); });
        if (it != rows.begin()) --it;
        anchor_ = *it;
        anchorY_ = anchor_->y();
    }
    cull(rows);
}

void TranscriptRowStack::cull(const std::vector<QQuickItem*>& rows) {
    const qreal lo = top_ + viewTop_ - cullMargin_, hi = top_ + viewTop_ + viewHeight_ + cullMargin_;
    // A row holding the keyboard focus stays shown: hiding it would take the focus away.
    const QQuickItem* focused = window() ? window()->activeFocusItem() : nullptr;
    while (focused && focused->parentItem() != this) focused = focused->parentItem();
    for (auto* child : rows) {
        const bool near = !culls_ || child == focused || (child->y() + child->height() >= lo && child->y() <= hi);
        if (child->isVisible() != near) child->setVisible(near);
    }
}

} // namespace mgui
