/*
 * Turns a text of path commands into a painter path and fills it in one colour, fitted to an
 * item's size. The artwork is parsed at its first use and kept; each paint maps that shared path
 * into the item's rectangle, so a resize parses nothing again.
 */
#include "MGUI/Controls/BrandMark.hpp"

#include <QPainter>
#include <QStringList>
#include <QTransform>
#include <vector>

namespace mgui {
namespace {

// A gecko's head and body curling round a moss-green ring: the outer disc, the hole of the ring,
// and the gecko as one closed curve inside it.
const char* const artwork =
    "M 50 0 C 77.6 0 100 22.4 100 50 C 100 77.6 77.6 100 50 100 C 22.4 100 0 77.6 0 50 C 0 22.4 22.4 0 50 0 Z "
    "M 50 14 C 30.1 14 14 30.1 14 50 C 14 69.9 30.1 86 50 86 C 69.9 86 86 69.9 86 50 C 86 30.1 69.9 14 50 14 Z "
    "M 34 62 C 30 50 38 32 54 30 C 64 29 72 36 70 44 C 68 52 58 50 56 44 C 54 40 48 40 46 46 C 44 54 52 62 62 64 "
    "L 58 70 C 48 70 38 68 34 62 Z";
const QRectF artworkBox(0, 0, 100, 100);

// Draws one command with the numbers gathered for it. A last number without a partner is dropped,
// and so are points short of a full curve: C takes three points a curve, so four give one curve
// and a spare. Other commands draw nothing.
void apply(QPainterPath& path, const QString& command, const std::vector<double>& coords) {
    std::vector<QPointF> points;
    for (std::size_t i = 0; i + 1 < coords.size(); i += 2) points.emplace_back(coords[i], coords[i + 1]);
    if (command == QLatin1String("M")) {
        for (std::size_t i = 0; i < points.size(); ++i) i == 0 ? path.moveTo(points[i]) : path.lineTo(points[i]);
    } else if (command == QLatin1String("L")) {
        for (const auto& p : points) path.lineTo(p);
    } else if (command == QLatin1String("C")) {
        for (std::size_t i = 0; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
    } else if (command == QLatin1String("Z")) {
        path.closeSubpath();
    }
}

} // namespace

QPainterPath BrandMark::parse(const QString& text) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    QString command = QStringLiteral("M");
    std::vector<double> coords;
    for (const auto& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool number = false;
        const double v = token.toDouble(&number);
        if (number) {
            coords.push_back(v);
            continue;
        }
        // Numbers follow their command, so the command before is drawn only here, and the last one
        // after the loop. The first token finds the initial M without numbers, which draws
        // nothing.
        apply(path, command, coords);
        coords.clear();
        command = token;
    }
    apply(path, command, coords);
    return path;
}

const QPainterPath& BrandMark::source() {
    static const QPainterPath parsed = parse(QString::fromLatin1(artwork));
    return parsed;
}

QRectF BrandMark::box() { return artworkBox; }

QPainterPath BrandMark::path(const QRectF& rect) {
    const auto b = box();
    // The smaller ratio fits both ways: a 200 by 100 rectangle at the origin gives a scale of 1
    // and a shift of (50, 0). The scale, though set last, acts on the points first, so the shift
    // is in the rectangle's units.
    const double s = std::min(rect.width() / b.width(), rect.height() / b.height());
    QTransform t;
    t.translate(rect.center().x() - b.center().x() * s, rect.center().y() - b.center().y() * s);
    t.scale(s, s);
    auto out = t.map(source());
    out.setFillRule(Qt::OddEvenFill);
    return out;
}

void BrandMarkItem::setColor(const QColor& c) {
    if (c == color_) return;
    color_ = c;
    emit colorChanged();
    update();
}

void BrandMarkItem::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(BrandMark::path(QRectF(0, 0, width(), height())), color_);
}

} // namespace mgui
