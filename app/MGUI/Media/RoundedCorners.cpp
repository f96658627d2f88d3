/*
 * Fills an antialiased rounded rectangle with the picture as its brush, on a transparent image of
 * the same pixel size.
 */
#include "MGUI/Media/RoundedCorners.hpp"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace mgui {

QImage roundedCorners(const QImage& image, int radius) {
    if (image.isNull() || radius <= 0) return image;
    // A 100 by 40 picture with radius 30 gets 20.
    const qreal r = std::min<qreal>(radius, std::min(image.width(), image.height()) / 2.0);
    // Drawn in pixels, whatever the picture's own ratio says.
    QImage source = image;
    source.setDevicePixelRatio(1);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, and the corners are never painted.
    out.fill(Qt::transparent);
    {
        // The block ends the painter before `out` is touched again.
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(source));
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, image.width(), image.height()), r, r);
        painter.drawPath(path);
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

} // namespace mgui
