#include "MGUI/Transcript/MarkdownBlockWindow.hpp"

#include <algorithm>
#include <cmath>

#include <QQuickWindow>

namespace mgui {

namespace {

// About the 14 px text of a paragraph: its characters' width, its line's height.
constexpr qreal characterWidth = 7.0;
constexpr qreal lineHeight = 17.0;

qreal linesHigh(qsizetype characters, qreal width) {
    const qreal perLine = std::max<qreal>(1, std::floor(std::max<qreal>(width, characterWidth) / characterWidth));
    return std::max<qreal>(1, std::ceil(qreal(characters) / perLine)) * lineHeight;
}

} // namespace

MarkdownBlockWindow::MarkdownBlockWindow(QObject* parent) : QObject(parent) {}

void MarkdownBlockWindow::setColumn(QQuickItem* column) {
    if (column_ == column) return;
    if (column_) disconnect(column_, nullptr, this, nullptr);
    column_ = column;
    if (column_) {
        connect(column_, &QQuickItem::windowChanged, this, &MarkdownBlockWindow::watchWindow);
        watchWindow(column_->window());
    }
    emit columnChanged();
}

void MarkdownBlockWindow::setRepeater(QQuickItem* repeater) {
    if (repeater_ == repeater) return;
    if (repeater_) disconnect(repeater_, nullptr, this, nullptr);
    repeater_ = repeater;
    slots_.clear();
    if (repeater_) {
        connect(repeater_, SIGNAL(itemAdded(int,QQuickItem*)), this, SLOT(added(int,QQuickItem*)));
        connect(repeater_, SIGNAL(itemRemoved(int,QQuickItem*)), this, SLOT(removed(int,QQuickItem*)));
        // Slots made before the window followed the repeater.
        const int n = repeater_->property("count").toInt();
        for (int i = 0; i < n; ++i) {
            QQuickItem* slot = nullptr;
            QMetaObject::invokeMethod(repeater_, "itemAt", Q_RETURN_ARG(QQuickItem*, slot), Q_ARG(int, i));
            place(slot, i);
        }
    }
    emit repeaterChanged();
}

void MarkdownBlockWindow::watchWindow(QQuickWindow* window) {
    if (window_ == window) return;
    window_ = window;
    followFrames();
}

// Only while on: a transcript holds many replies, most too short to be windowed, and each
// following every frame was a call per reply per frame.
void MarkdownBlockWindow::followFrames() {
    disconnect(frames_);
    // Before each frame's sync: the reply's place in the window is known then, whatever moved it.
    if (window_ && enabled_) frames_ = connect(window_, &QQuickWindow::afterAnimating, this, &MarkdownBlockWindow::update);
}

void MarkdownBlockWindow::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    followFrames();
    emit enabledChanged();
    if (on) update();
    if (window_) window_->update();
}

QVariantList MarkdownBlockWindow::held() const {
    QVariantList out;
    for (int i : held_) out.push_back(i);
    return out;
}

void MarkdownBlockWindow::setHeld(const QVariantList& held) {
    QSet<int> next;
    for (const auto& v : held)
        if (v.toInt() >= 0) next.insert(v.toInt());
    if (next == held_) return;
    held_ = next;
    emit heldChanged();
    update();
}

void MarkdownBlockWindow::place(QQuickItem* slot, int index) {
    if (!slot || index < 0) return;
    if (std::size_t(index) >= slots_.size()) slots_.resize(std::size_t(index) + 1);
    slots_[std::size_t(index)] = slot;
    // A slot made again where one was near takes its place in the range.
    if (near_.contains(index)) slot->setProperty("near", true);
    if (window_) window_->update();
}

void MarkdownBlockWindow::leave(QQuickItem* slot, int index) {
    if (index < 0 || std::size_t(index) >= slots_.size() || slots_[std::size_t(index)] != slot) return;
    slots_[std::size_t(index)] = nullptr;
    while (!slots_.empty() && slots_.back().isNull()) slots_.pop_back();
}

void MarkdownBlockWindow::setNear(int index, bool near) {
    if (std::size_t(index) < slots_.size())
        if (auto* slot = slots_[std::size_t(index)].data()) slot->setProperty("near", near);
}

void MarkdownBlockWindow::update() {
    if (!enabled_ || !column_ || !window_) return;
    // A reply the transcript hid (far from its viewport) keeps what it has until it shows again.
    if (!column_->isVisible()) return;
    const qreal windowHeight = window_->height();
    const qreal top = column_->mapFromScene(QPointF(0, 0)).y() - windowHeight;
    const qreal bottom = column_->mapFromScene(QPointF(0, windowHeight)).y() + windowHeight;
    // The slots stand in index order: the first one reaching below `top`, the last starting above `bottom`.
    const auto n = int(slots_.size());
    const auto bottomOf = [&](int i) {
        auto* s = slots_[std::size_t(i)].data();
        return s ? s->y() + s->height() : -1e300;
    };
    const auto topOf = [&](int i) {
        auto* s = slots_[std::size_t(i)].data();
        return s ? s->y() : 1e300;
    };
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (bottomOf(mid) < top) lo = mid + 1;
        else hi = mid;
    }
    const int first = lo;
    hi = n;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (topOf(mid) <= bottom) lo = mid + 1;
        else hi = mid;
    }
    const int last = lo - 1;
    QSet<int> next = held_;
    for (int i = first; i <= last; ++i) next.insert(i);
    if (next == near_) return;
    for (int i : std::as_const(near_))
        if (!next.contains(i)) setNear(i, false);
    for (int i : std::as_const(next))
        if (!near_.contains(i)) setNear(i, true);
    near_ = std::move(next);
    emit nearChanged();
}

qreal MarkdownBlockWindow::estimate(const QVariant& block, qreal width) {
    const auto m = block.toMap();
    const auto kind = m.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("paragraph") || kind == QLatin1String("heading")) {
        // The escaped text is a little longer than what it draws; near enough for a spacer.
        return linesHigh(m.value(QStringLiteral("html")).toString().size(), width);
    }
    if (kind == QLatin1String("code")) {
        const auto code = m.value(QStringLiteral("code")).toString();
        return (code.count(QLatin1Char('\n')) + 1) * 16.0 + 20;
    }
    if (kind == QLatin1String("table")) return (m.value(QStringLiteral("rowsHtml")).toList().size() + 1) * 30.0;
    if (kind == QLatin1String("list")) {
        qreal h = 0;
        for (const auto& item : m.value(QStringLiteral("items")).toList()) {
            for (const auto& inner : item.toMap().value(QStringLiteral("blocks")).toList()) h += estimate(inner, width - 28) + 8;
            h += 4;
        }
        return std::max<qreal>(lineHeight, h);
    }
    if (kind == QLatin1String("quote")) {
        qreal h = 0;
        for (const auto& inner : m.value(QStringLiteral("blocks")).toList()) h += estimate(inner, width - 13) + 8;
        return std::max<qreal>(lineHeight, h);
    }
    if (kind == QLatin1String("rule")) return 9;
    return lineHeight;
}

} // namespace mgui
