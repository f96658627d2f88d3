#include "MGUI/Transcript/TranscriptRowStack.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QCursor>
#include <QElapsedTimer>
#include <QQuickWindow>

#include "MGUI/Transcript/TranscriptRowMaker.hpp"

namespace mgui {

TranscriptRowStack::TranscriptRowStack(QQuickItem* parent)
    : QQuickItem(parent), maker_(std::make_unique<TranscriptRowMaker>(*this)) {}

TranscriptRowStack::~TranscriptRowStack() { maker_->stop(); }

void TranscriptRowStack::setViewTop(qreal y) {
    if (viewTop_ == y) return;
    heading_ = y < viewTop_ ? -1 : 1;
    viewTop_ = y;
    held_ = false;
    emit viewChanged();
    polish();
}

void TranscriptRowStack::setViewHeight(qreal h) {
    if (viewHeight_ == h) return;
    viewHeight_ = h;
    held_ = false;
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

QAbstractItemModel* TranscriptRowStack::model() const { return maker_->model(); }
QQmlComponent* TranscriptRowStack::delegate() const { return maker_->delegate(); }
QString TranscriptRowStack::estimateRole() const { return maker_->estimateRole(); }

void TranscriptRowStack::setModel(QAbstractItemModel* model) {
    if (maker_->model() == model) return;
    maker_->setModel(model);
    emit modelChanged();
}

void TranscriptRowStack::setDelegate(QQmlComponent* delegate) {
    if (maker_->delegate() == delegate) return;
    maker_->setDelegate(delegate);
    emit delegateChanged();
}

void TranscriptRowStack::setEstimateRole(const QString& role) {
    if (maker_->estimateRole() == role) return;
    maker_->setEstimateRole(role);
    emit modelChanged();
}

QString TranscriptRowStack::stateRole() const { return maker_->stateRole(); }

void TranscriptRowStack::setStateRole(const QString& role) {
    if (maker_->stateRole() == role) return;
    maker_->setStateRole(role);
    emit modelChanged();
}

QQuickItem* TranscriptRowStack::itemAt(int index) const { return maker_->itemAt(index); }

void TranscriptRowStack::componentComplete() {
    QQuickItem::componentComplete();
    maker_->start();
}

void TranscriptRowStack::follow(QQuickItem* row) {
    // A row taking hover events and carrying a cursor of its own ends, at the row, Qt's walk up
    // from content losing its last hover handler or cursor; past it the walk would look through
    // every row of the stack, once per row parked.
    row->setAcceptHoverEvents(true);
    row->setCursor(Qt::ArrowCursor);
    connect(row, &QQuickItem::heightChanged, this, [this, row] { rowResized(row); });
}

void TranscriptRowStack::watch(QQuickItem* row) {
    follow(row);
    // Shown, if near the viewport, by the layout before its first frame.
    if (culls_) row->setVisible(false);
}

// New rows stand where they go in, of no height, and take their heights as resized rows do: a
// page coming in above a long chat moves the page, not the thousands of rows below it.
void TranscriptRowStack::inserted(std::size_t at, const std::vector<QQuickItem*>& rows, bool pageAbove) {
    pageAbove_ = pageAbove_ || pageAbove;
    const bool placedBefore = !dirty_ && !rows_.empty() && heights_.size() == rows_.size();
    const qreal y = !placedBefore ? 0 : at < rows_.size() ? rows_[at]->y() : rows_.back()->y() + heights_.back();
    for (auto* row : rows) {
        watch(row);
        row->setY(y);
    }
    rows_.insert(rows_.begin() + std::ptrdiff_t(at), rows.begin(), rows.end());
    if (!placedBefore) {
        rowsChanged();
        return;
    }
    heights_.insert(heights_.begin() + std::ptrdiff_t(at), rows.size(), 0.0);
    fresh_.insert(fresh_.end(), rows.begin(), rows.end());
    if (anchorAt_ >= 0 && std::size_t(anchorAt_) >= at) anchorAt_ += std::ptrdiff_t(rows.size());
    for (auto* row : rows) rowResized(row);
}

void TranscriptRowStack::removed(std::size_t first, std::size_t count) {
    const auto from = rows_.begin() + std::ptrdiff_t(first), to = from + std::ptrdiff_t(count);
    for (auto it = from; it != to; ++it) {
        disconnect(*it, nullptr, this, nullptr);
        std::erase(fresh_, *it);
        std::erase(shown_, *it);
        std::erase(resized_, *it);
    }
    rows_.erase(from, to);
    rowsChanged();
}

void TranscriptRowStack::moved(std::size_t first, std::size_t count, std::size_t to) {
    const auto b = rows_.begin();
    if (to < first)
        std::rotate(b + std::ptrdiff_t(to), b + std::ptrdiff_t(first), b + std::ptrdiff_t(first + count));
    else
        std::rotate(b + std::ptrdiff_t(first), b + std::ptrdiff_t(first + count), b + std::ptrdiff_t(to));
    rowsChanged();
}

// The built row takes its stand-in's place and shown state; a height of its own is laid out as
// any row's new height is.
void TranscriptRowStack::replaced(std::size_t at, QQuickItem* row) {
    QQuickItem* old = rows_[at];
    disconnect(old, nullptr, this, nullptr);
    follow(row);
    row->setY(old->y());
    row->setVisible(!culls_ || old->isVisible());
    rows_[at] = row;
    std::replace(shown_.begin(), shown_.end(), old, row);
    std::replace(fresh_.begin(), fresh_.end(), old, row);
    std::erase(resized_, old);
    if (anchor_ == old) anchor_ = row;
    if (kept_ == old) kept_ = row;
    rowResized(row);
}

void TranscriptRowStack::rowsChanged() {
    dirty_ = true;
    polish();
}

void TranscriptRowStack::rowResized(QQuickItem* row) {
    resized_.push_back(row);
    polish();
}

void TranscriptRowStack::updatePolish() {
    // Where the viewport stood among the rows the last frame showed. An earlier page coming in
    // above, the view keeps those rows where they stand (it follows the row at its top, asked
    // below), and tells its new place only once the page is laid out: until then the viewport
    // is that, not the page's first rows at its old place from the first row, which the frame
    // does not show (made all the same, they cost every page's frame their making).
    if (std::exchange(pageAbove_, false) && !held_) {
        held_ = true;
        heldAt_ = viewLo();
    }
    // The first row the viewport shows from its top (or the one over its top, when none starts in
    // it) and where it stands in it: rows above it taking other heights (built over their
    // estimates, back from parking, growing) move it, and the view is asked to follow, as a list
    // keeps its anchor. Not the row cut by the viewport's top: mostly above it, that row taking its
    // height moved every row the person saw under it.
    // Only rows placed by a layout stand in order; after rows came or went, the row the last
    // layout kept in place stands for the viewport's. Rows going in stand where the row after
    // them does until laid out: at the top, the row the viewport showed is after them.
    kept_ = nullptr;
    if (!dirty_ && heights_.size() == rows_.size()) {
        auto k = firstInView();
        if (k + 1 < rows_.size() && rows_[k]->y() < viewLo() && rows_[k + 1]->y() < viewHi()) ++k;
        while (k < rows_.size() && std::find(fresh_.begin(), fresh_.end(), rows_[k]) != fresh_.end()) ++k;
        // A row of a page just come in, not yet at its own height, is not what the person reads.
        auto m = k;
        while (m < rows_.size() && rows_[m]->y() < viewHi() && rows_[m]->property("measured") == QVariant(false)) ++m;
        if (m < rows_.size() && rows_[m]->y() < viewHi()) k = m;
        if (k < rows_.size()) kept_ = rows_[k];
    } else if (std::find(rows_.begin(), rows_.end(), anchor_.data()) != rows_.end()) {
        kept_ = anchor_;
    }
    const qreal keptAt = kept_ ? kept_->y() - viewLo() : 0;
    layOut();
    // Every row the viewport meets is drawn whole in this frame: one still being built is made
    // now, and laid out with what it moves, until the rows in the viewport are all made. Left to
    // the incubator, the viewport stood blank while a page scrolled in faster than it was built.
    // The row kept in place is the one the last frame showed at the viewport's top, so the rows
    // the person saw stay where they were.
    for (std::size_t pass = 0; pass <= rows_.size() && makeInView(shownLo()); ++pass) layOut();
    maker_->parkLeftBehind();
    // Next time the row at the viewport's top stays put: what changes above it moves only the
    // rows above, what changes below only the rows below.
    anchor_ = nullptr;
    anchorAt_ = -1;
    if (!rows_.empty()) {
        const qreal at = shownLo();
        auto it = std::upper_bound(rows_.begin(), rows_.end(), at, [](qreal y, const QQuickItem* r) { return y < r->y(); });
        if (it != rows_.begin()) --it;
        anchor_ = *it;
        anchorAt_ = it - rows_.begin();
        anchorY_ = anchor_->y();
    }
    cull();
    // Asked last: the view moves, its new top is polished again before the frame.
    if (auto* kept = std::exchange(kept_, nullptr).data(); kept && rows_.size() == heights_.size()) {
        if (const qreal dy = kept->y() - viewLo() - keptAt; std::abs(dy) > 0.01) emit rowsAboveResized(dy);
    }
    aheadAfterFrame();
}

// Once the frame is presented, not inside it: the time until the next one is the person's.
void TranscriptRowStack::aheadAfterFrame() {
    if (aheadQueued_ || !window() || viewHeight_ <= 0 || rows_.empty()) return;
    aheadQueued_ = true;
    connect(window(), &QQuickWindow::frameSwapped, this, &TranscriptRowStack::makeAhead,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// The rows a viewport's height ahead of the scroll (on both sides before it moved) are made
// between frames, nearest first, for a few milliseconds a frame: left to the incubator's slices,
// a fast scroll outran them and the rows it reached were all made inside its frames, which took
// twice their time. A row made here also makes its content at once, as one in the viewport does.
void TranscriptRowStack::makeAhead() {
    aheadQueued_ = false;
    // A view that did not hold by the end of the frame stands where it is told; rows made for
    // the frame are judged now.
    if (std::exchange(held_, false) | maker_->frameShown()) polish();
    if (viewHeight_ <= 0 || rows_.empty()) return;
    QElapsedTimer spent;
    spent.start();
    const qreal lo = viewLo(), hi = viewHi();
    bool left = false;
    const auto more = [&] {
        left = spent.elapsed() >= aheadMs;
        return !left;
    };
    const std::size_t first = firstInView();
    if (heading_ <= 0)
        for (std::size_t i = first; i-- > 0 && rows_[i]->y() + rows_[i]->height() > lo - viewHeight_ && more();)
            maker_->makeAhead(i);
    if (heading_ >= 0) {
        auto i = std::size_t(std::partition_point(rows_.begin() + std::ptrdiff_t(first), rows_.end(),
                                                  [&](const QQuickItem* r) { return r->y() < hi; }) -
                             rows_.begin());
        for (; i < rows_.size() && rows_[i]->y() < hi + viewHeight_ && more(); ++i) maker_->makeAhead(i);
    }
    // What the time did not reach waits for the next frame.
    if (left) polish();
}

// Rows that came or went are placed all again; a row that went may be among the resized.
// Heights changing while the rows are placed are laid out by the next pass, which they ask
// for: the list is taken first, so none of them is lost.
void TranscriptRowStack::layOut() {
    const bool all = std::exchange(dirty_, false);
    fresh_.clear();
    resizing_.clear();
    resizing_.swap(resized_);
    if (all || (!resizing_.empty() && !layOutResized())) layOutAll();
}

std::size_t TranscriptRowStack::firstInView() const { return firstFrom(viewLo()); }

std::size_t TranscriptRowStack::firstFrom(qreal lo) const {
    return std::size_t(std::partition_point(rows_.begin(), rows_.end(), [&](const QQuickItem* r) { return r->y() + r->height() <= lo; }) -
                       rows_.begin());
}

bool TranscriptRowStack::makeInView(qreal top) {
    if (viewHeight_ <= 0 || rows_.empty()) return false;
    const qreal hi = top + viewHeight_;
    auto it = rows_.begin() + std::ptrdiff_t(firstFrom(top));
    bool made = false;
    for (; it != rows_.end() && (*it)->y() < hi; ++it) made = maker_->makeNow(std::size_t(it - rows_.begin())) || made;
    return made;
}

void TranscriptRowStack::layOutAll() {
    const auto& rows = rows_;
    heights_.resize(rows.size());
    qreal sum = 0;
    std::ptrdiff_t anchorAt = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        heights_[i] = rows[i]->height();
        sum += heights_[i];
        if (rows[i] == anchor_) anchorAt = std::ptrdiff_t(i);
    }
    // The anchor keeps its place; every other row stands from it.
    qreal y = 0;
    if (anchorAt >= 0) {
        y = anchorY_;
        for (std::ptrdiff_t i = anchorAt - 1; i >= 0; --i) y -= heights_[std::size_t(i)];
    }
    const qreal top = y;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setY(y);
        y += heights_[i];
    }
    placed(top, sum);
}

// The stack moves before its height tells anyone: whoever follows the height (the viewport held
// on a row) reads the rows where they are.
void TranscriptRowStack::placed(qreal top, qreal height) {
    if (top_ != top) {
        top_ = top;
        emit firstRowYChanged();
    }
    if (const int n = int(rows_.size()); laidOut_ != n) {
        laidOut_ = n;
        emit laidOutRowsChanged();
    }
    setImplicitHeight(height);
}

// Only the rows beyond a resized row move: those under it when it is at or below the anchor,
// those above it (and it) when it is above, or all on one side of the resized rows when those are
// fewer. False when a resized row is not found where the last layout placed it.
bool TranscriptRowStack::layOutResized() {
    const auto n = rows_.size();
    if (anchorAt_ < 0 || std::size_t(anchorAt_) >= n || rows_[std::size_t(anchorAt_)] != anchor_ || heights_.size() != n)
        return false;
    const auto a = std::size_t(anchorAt_);
    std::size_t firstBelow = n, lastAbove = 0;
    bool above = false;
    std::size_t first = n, last = 0;
    // Every row is looked up by where it stands before any row moves.
    for (auto* row : resizing_) {
        const qreal y = row->y();
        auto it = std::lower_bound(rows_.begin(), rows_.end(), y, [](const QQuickItem* r, qreal v) { return r->y() < v; });
        // Rows of no height share their place with the row after them.
        while (it != rows_.end() && *it != row && (*it)->y() == y) ++it;
        if (it == rows_.end() || *it != row) return false;
        const auto k = std::size_t(it - rows_.begin());
        const qreal h = row->height();
        if (h == heights_[k]) continue;
        heights_[k] = h;
        first = std::min(first, k);
        last = std::max(last, k);
        if (k >= a) {
            firstBelow = std::min(firstBelow, k);
        } else {
            lastAbove = std::max(lastAbove, k);
            above = true;
        }
    }
    // Where the rows stand on screen is the same whichever side moves (the stack moves with
    // the first row), so the fewer rows move: near the top of a long chat, where an earlier page
    // takes its heights, moving every row below cost a frame.
    if (first < n) {
        const std::size_t byAnchor = (firstBelow < n ? n - 1 - firstBelow : 0) + (above ? lastAbove + 1 : 0);
        const std::size_t allBelow = n - 1 - first;
        const std::size_t allAbove = last + 1 < n ? last + 1 : n + 1;
        if (allBelow < byAnchor && allBelow <= allAbove) {
            firstBelow = first;
            above = false;
        } else if (allAbove < byAnchor) {
            firstBelow = n;
            lastAbove = last;
            above = true;
        }
    }
    for (std::size_t i = firstBelow + 1; i < n; ++i) rows_[i]->setY(rows_[i - 1]->y() + heights_[i - 1]);
    if (above)
        for (std::size_t i = lastAbove + 1; i-- > 0;) rows_[i]->setY(rows_[i + 1]->y() - heights_[i]);
    const qreal top = rows_.front()->y();
    placed(top, rows_.back()->y() + heights_.back() - top);
    return true;
}

void TranscriptRowStack::showNow(QQuickItem* row) {
    if (!culls_ || row->isVisible()) return;
    row->setVisible(true);
    shown_.push_back(row);
}

void TranscriptRowStack::cull() {
    const qreal lo = viewLo() - cullMargin_, hi = viewHi() + cullMargin_;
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
