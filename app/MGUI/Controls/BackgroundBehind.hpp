#pragma once
// The colour an item stands on: the rectangles drawn under it (the tints of its row, a bubble, a
// card) composed over the first opaque one, or over `fallback` where none is. Covers laid over
// an item to hide part of it (the fade of streamed text, a picture's corners) take it, so they
// vanish into a tinted row instead of showing as pale boxes.

#include <QColor>

class QQuickItem;

namespace mgui {

QColor backgroundBehind(const QQuickItem* item, const QColor& fallback);

} // namespace mgui
