#include "MGUI/Controls/PopupPlacement.hpp"

#include <algorithm>

namespace mgui {

namespace {

// One axis: from `start` onwards when that fits, else ending at `end`, else pushed inside.
qreal placeOnAxis(qreal start, qreal end, qreal length, qreal low, qreal high) {
    const qreal first = low + PopupPlacement::margin, last = high - PopupPlacement::margin;
    // Fits on neither side: as far in as it goes, its start never outside.
    const qreal pushed = std::max(first, last - length);
    if (start + length <= last) return std::min(std::max(start, first), pushed);
    if (end - length >= first) return end - length;
    return pushed;
}

} // namespace

QPointF PopupPlacement::menu(const QRectF& anchor, const QSizeF& size, const QRectF& bounds) {
    return {placeOnAxis(anchor.left(), anchor.right(), size.width(), bounds.left(), bounds.right()),
            placeOnAxis(anchor.bottom(), anchor.top(), size.height(), bounds.top(), bounds.bottom())};
}

QPointF PopupPlacement::beside(const QRectF& anchor, const QSizeF& size, const QRectF& bounds) {
    const qreal x = placeOnAxis(anchor.right() + gap, anchor.left() - gap, size.width(), bounds.left(), bounds.right());
    const qreal centred = anchor.center().y() - size.height() / 2;
    const qreal top = bounds.top() + margin, bottom = bounds.bottom() - margin;
    const qreal y = std::max(top, std::min(centred, bottom - size.height()));
    return {x, y};
}

} // namespace mgui
