#pragma once
// Symbol names, as the models give them ("checkmark.circle.fill"), mapped to the bundled
// drawings. A name without a drawing of its own falls back to its shorter forms
// ("pin.slash" → "pin"), then to a neutral dot, so a new name never leaves a hole.

#include <QImage>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

namespace mgui {

// The resource path of the drawing a name resolves to.
QString symbolFile(const QString& name);
// Whether the name has a drawing of its own, not a fallback.
bool hasSymbol(const QString& name);
// The drawing in one colour at that size: black in the drawing takes the colour, white cuts
// through (the check inside a filled circle), anything between is partly covered.
QImage symbolImage(const QString& name, QSize size, const QColor& color);

} // namespace mgui

namespace mgui {
// Every name with a drawing of its own, sorted.
QStringList symbolNames();
} // namespace mgui
