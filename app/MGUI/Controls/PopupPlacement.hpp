#pragma once
// Where a menu or a popover opens: a context menu at the pointer (or under the control that
// opened it), a popover beside the row it belongs to; either kept inside the window. A menu
// that would run past the window's right or bottom edge opens to the other side of its
// anchor first, and is pushed in only when it fits on neither side.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace mgui {

struct PopupPlacement {
    // The space kept between a popup and the window's edges.
    static constexpr qreal margin = 8;
    // The space between a popover and the row it points at.
    static constexpr qreal gap = 6;

    // The top-left corner of a menu of `size` opened at `anchor` (a point is an empty rect):
    // below and right of it, else above or left of it, inside `bounds`.
    static QPointF menu(const QRectF& anchor, const QSizeF& size, const QRectF& bounds);
    // The top-left corner of a popover beside `anchor` on its trailing side (the leading side
    // when the trailing one has no room), centred on it vertically, inside `bounds`.
    static QPointF beside(const QRectF& anchor, const QSizeF& size, const QRectF& bounds);
};

// For the views: the placement, and the look the menus share.
class PopupPlacer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor destructiveColor READ destructiveColor CONSTANT)

public:
    using QObject::QObject;
    Q_INVOKABLE QPointF menu(const QRectF& anchor, const QSizeF& size, const QRectF& bounds) const {
        return PopupPlacement::menu(anchor, size, bounds);
    }
    Q_INVOKABLE QPointF beside(const QRectF& anchor, const QSizeF& size, const QRectF& bounds) const {
        return PopupPlacement::beside(anchor, size, bounds);
    }
    // The red of entries that delete or remove something.
    static QColor destructiveColor() { return QColor(0xd7, 0x00, 0x15); }
};

} // namespace mgui
