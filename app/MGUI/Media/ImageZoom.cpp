/*
 * Works out each zoom state as a new value from the one before, leaving the old one unchanged.
 */
#include "MGUI/Media/ImageZoom.hpp"

#include <algorithm>
#include <cmath>

namespace mgui {

ImageZoom ImageZoom::multiplied(double factor) const {
    // A NaN or infinite factor leaves the scale as it is; clamping would let NaN through.
    const double product = std::isfinite(factor) ? scale * factor : scale;
    ImageZoom z{std::clamp(product, minimum, maximum), offset};
    if (z.scale <= 1) z.offset = {};
    return z;
}

ImageZoom ImageZoom::doubleClicked() const {
    if (isZoomed()) return {};
    return {doubleClickScale, offset};
}

ImageZoom ImageZoom::dragged(QPointF translation) const {
    if (!isZoomed()) return *this;
    return {scale, offset + translation};
}

QString ImageZoom::percentage() const {
    // The small addition offsets binary rounding: 1.15 * 100 comes out just under 115 and would
    // otherwise show as 114%.
    return QString::number(static_cast<long long>(std::floor(scale * 100 + 1e-9))) + QLatin1Char('%');
}

QString ImageZoom::fitTitle() const { return isZoomed() ? percentage() : QStringLiteral("Fit"); }

QPointF ImageZoom::shown(QPointF fittedPoint, QSizeF page, double pinch, QPointF drag) const {
    const QPointF centre(page.width() / 2, page.height() / 2);
    // On a page 100 wide at scale 2, x = 75 lands at 50 + 25 * 2 = 100.
    return centre + (fittedPoint - centre) * (scale * pinch) + offset + drag;
}

} // namespace mgui
