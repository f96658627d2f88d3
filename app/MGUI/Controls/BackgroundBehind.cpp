#include "MGUI/Controls/BackgroundBehind.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <QQuickItem>

namespace mgui {

namespace {

// A rectangle's colour as it is drawn: its own alpha times its opacity; none for anything else,
// or a rectangle that is hidden or not under the item's middle (an item being made may have no
// size yet).
std::optional<QColor> layerOf(const QQuickItem* item, QPointF middle) {
    if (!item->isVisible() || item->opacity() <= 0 || !item->inherits("QQuickRectangle")) return std::nullopt;
    const auto rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!rect.contains(middle)) return std::nullopt;
    QColor color = item->property("color").value<QColor>();
    color.setAlphaF(color.alphaF() * item->opacity());
    if (color.alphaF() <= 0) return std::nullopt;
    return color;
}

} // namespace

QColor backgroundBehind(const QQuickItem* item, const QColor& fallback) {
    if (!item) return fallback;
    const auto area = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // From the nearest layer down to the first opaque one.
    std::vector<QColor> layers;
    bool opaque = false;
    const QQuickItem* child = item;
    for (const QQuickItem* parent = item->parentItem(); parent && !opaque; child = parent, parent = parent->parentItem()) {
        // Siblings drawn before the branch the item is in, nearest first.
        auto kids = parent->childItems();
        std::stable_sort(kids.begin(), kids.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
        const auto at = std::find(kids.begin(), kids.end(), child);
        for (auto it = at; it != kids.begin() && !opaque;) {
            --it;
            if (auto layer = layerOf(*it, area)) {
                layers.push_back(*layer);
                opaque = layer->alphaF() >= 1;
            }
        }
        if (!opaque)
            if (auto layer = layerOf(parent, area)) {
                layers.push_back(*layer);
                opaque = layer->alphaF() >= 1;
            }
    }
    QColor out = opaque ? layers.back() : fallback;
    for (auto it = layers.rbegin() + (opaque ? 1 : 0); it != layers.rend(); ++it) {
        const double a = it->alphaF();
        out = QColor::fromRgbF(float(out.redF() * (1 - a) + it->redF() * a), float(out.greenF() * (1 - a) + it->greenF() * a),
                               float(out.blueF() * (1 - a) + it->blueF() * a), 1.f);
    }
    out.setAlphaF(1);
    return out;
}

} // namespace mgui
