#pragma once
// The app's mark as a shape: stored path commands ("M", "L", "C", "Z" with absolute coordinates,
// tokens apart by single spaces) parsed once, then fitted into any rectangle keeping its aspect,
// centred, and filled even-odd so that its holes stay open.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mgui {

namespace BrandMark {
QPainterPath parse(const QString& text);
// The stored artwork and its box, in the artwork's own coordinates.
const QPainterPath& source();
QRectF box();
QPainterPath path(const QRectF& rect);
} // namespace BrandMark

class BrandMarkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(BrandMark)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit BrandMarkItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) { setAntialiasing(true); }
    void paint(QPainter* painter) override;
    QColor color() const { return color_; }
    void setColor(const QColor& c);

signals:
    void colorChanged();

private:
    QColor color_ = Qt::black;
};

} // namespace mgui
