#pragma once
// A picture with its corners cut round (transparent outside a rounded rectangle of its own size),
// for pictures the transcript shows in rounded frames: an item's clip is square, and the views
// draw without shaders.

#include <QImage>

namespace mgui {

// `radius` in the picture's pixels, at most half its shorter side; a null picture stays null.
QImage roundedCorners(const QImage& image, int radius);

} // namespace mgui
