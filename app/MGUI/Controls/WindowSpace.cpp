#include "MGUI/Controls/WindowSpace.hpp"

#include <QQuickWindow>

namespace mgui {

WindowSpaceReader::WindowSpaceReader(QQuickItem* parent) : QQuickItem(parent) {}

void WindowSpaceReader::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    schedule();
}

void WindowSpaceReader::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange) return;
    disconnect(resize_);
    if (value.window) {
        // The content area follows the window a moment later; its height is what is measured.
        resize_ = connect(value.window->contentItem(), &QQuickItem::heightChanged, this, &WindowSpaceReader::schedule);
        schedule();
    }
}

void WindowSpaceReader::schedule() {
    // One queued report per burst of changes; equal numbers are dropped when it runs.
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
}

void WindowSpaceReader::report() {
    scheduled_ = false;
    auto* w = window();
    // A window not laid out yet has no content area to measure.
    if (!w || !w->contentItem() || w->contentItem()->height() <= 0) return;
    auto* content = w->contentItem();
    WindowSpace now;
    now.contentHeight = content->height();
    now.belowView = content->height() - mapToItem(content, QPointF(0, height())).y();
    if (reported_ && now == space_) return;
    reported_ = true;
    space_ = now;
    ++reports_;
    emit spaceChanged();
}

} // namespace mgui
