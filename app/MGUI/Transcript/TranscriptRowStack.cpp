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
    fullCull_ = true;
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
    const auto children = childItems();
    if (children.size() != children_.size() || children.constData() != children_.constData()) {
        children_ = children;
        rows_.clear();
        rows_.reserve(std::size_t(children.size()));
        for (auto* child : children)
            if (!others_.contains(child)) rows_.push_back(child);
        // Rows that went may be among those shown; the rows that came start hidden.
        shown_.clear();
        fullCull_ = true;
    }
    const auto& rows = rows_;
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
    cull();
}

void TranscriptRowStack::cull() {
    const qreal lo = top_ + viewTop_ - cullMargin_, hi = top_ + viewTop_ + viewHeight_ + cullMargin_;
    // A row holding the keyboard focus stays shown: hiding it would take the focus away.
    QQuickItem* focused = window() ? window()->activeFocusItem() : nullptr;
    while (focused && focused->parentItem() != this) focused = focused->parentItem();
    const auto near = [&](const QQuickItem* r) { return r->y() + r->height() >= lo && r->y() <= hi; };
    if (!culls_ || fullCull_) {
        fullCull_ = false;
        shown_.clear();
        for (auto* child : rows_) {
            const bool show = !culls_ || child == focused || near(child);
            if (child->isVisible() != show) child->setVisible(show);
            if (show && culls_) shown_.push_back(child);
        }
        return;
    }
    // The rows stand one under the other, so those near the viewport are one run of them.
    const auto first = std::partition_point(rows_.begin(), rows_.end(), [&](const QQuickItem* r) { return r->y() + r->height() < lo; });
    const auto last = std::partition_point(first, rows_.end(), [&](const QQuickItem* r) { return r->y() <= hi; });
    for (auto* r : shown_)
        if (r != focused && !near(r) && r->isVisible()) r->setVisible(false);
    shown_.assign(first, last);
    if (focused && !near(focused)) shown_.push_back(focused);
    for (auto* r : shown_)
        if (!r->isVisible()) r->setVisible(true);
}

} // namespace mgui
