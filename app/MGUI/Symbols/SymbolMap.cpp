#include "SymbolMap.hpp"

#include <memory>

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace mgui {

namespace {

const QString prefix = QStringLiteral(":/MossyGecko/UI/symbols/");
const QString fallback = QStringLiteral("dot");

QString pathOf(const QString& name) { return prefix + name + QStringLiteral(".svg"); }

// Names can come from a host: only the characters symbol names use reach the resource lookup.
bool plainName(const QString& name) {
    if (name.isEmpty() || name.size() > 80) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-')) return false;
    return !name.startsWith(u'.') && !name.contains(QStringLiteral(".."));
}

QSvgRenderer* renderer(const QString& file) {
    // Views ask on the GUI thread only; the drawings stay loaded for the app's life.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(file);
    if (it == cache.end()) it = cache.insert(file, std::make_shared<QSvgRenderer>(file));
    return it->get();
}

} // namespace

bool hasSymbol(const QString& name) { return plainName(name) && QFile::exists(pathOf(name)); }

QString symbolFile(const QString& name) {
    if (plainName(name)) {
        QString n = name;
        while (true) {
            if (QFile::exists(pathOf(n))) return pathOf(n);
            const auto dot = n.lastIndexOf(u'.');
            if (dot <= 0) break;
            n.truncate(dot);
        }
    }
    return pathOf(fallback);
}

QImage symbolImage(const QString& name, QSize size, const QColor& color) {
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer(symbolFile(name))->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // Darkness becomes coverage, then the colour fills what is covered.
    const QRgb tint = qPremultiply(color.rgba());
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a == 0) continue;
            // Premultiplied: a white pixel has r == a, a black one r == 0.
            const int cover = a - qGreen(px);
            line[x] = qRgba(qRed(tint) * cover / 255, qGreen(tint) * cover / 255, qBlue(tint) * cover / 255,
                            qAlpha(tint) * cover / 255);
        }
    }
    return image;
}

} // namespace mgui

#include <QDir>

namespace mgui {

QStringList symbolNames() {
    QStringList out;
    for (const auto& f : QDir(prefix).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
        out << f.chopped(4);
    return out;
}

} // namespace mgui
