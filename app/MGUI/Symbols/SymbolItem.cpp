/*
 * Holds a symbol's name, colour and size and paints it from an image tinted by `symbolImage`. A
 * new name or colour asks for a repaint; a new size changes only the implicit size, since painting
 * goes by the item's actual width and height.
 */
#include "SymbolItem.hpp"

#include <cmath>

#include <QPainter>
#include <QQuickWindow>

#include "SymbolMap.hpp"

namespace mgui {

SymbolItem::SymbolItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(size_, size_);
    setAntialiasing(true);
}

void SymbolItem::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    update();
    emit nameChanged();
}

void SymbolItem::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void SymbolItem::setSize(qreal size) {
    if (qFuzzyCompare(size, size_)) return;
    size_ = size;
    setImplicitSize(size, size);
    emit sizeChanged();
}

void SymbolItem::paint(QPainter* painter) {
    // Square, centred in the item, at the screen's pixel density.
    const qreal side = std::min(width(), height());
    if (side <= 0) return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up to whole pixels: a side of 15 at a ratio of 1.5 is 22.5, so 23.
    const int pixels = static_cast<int>(std::ceil(side * dpr));
    QImage image = symbolImage(name_, QSize(pixels, pixels), color_);
    // Without this, at a ratio of 2 the image would be drawn twice as wide as `side`.
    image.setDevicePixelRatio(dpr);
    painter->drawImage(QPointF((width() - side) / 2, (height() - side) / 2), image);
}

} // namespace mgui
