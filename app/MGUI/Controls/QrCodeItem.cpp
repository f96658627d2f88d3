/*
 * Encodes a text into a QR symbol, draws that into an image once per text change, and paints by
 * stretching the stored image over the item. The image and the module count are set together,
 * before the change signal that both properties share.
 */
#include "MGUI/Controls/QrCodeItem.hpp"

#include <optional>

#include <QPainter>

#include <qrcodegen/qrcodegen.hpp>

namespace mgui {

namespace {
std::optional<qrcodegen::QrCode> encode(const QString& text) {
    // Empty text ends like one that is too long: no symbol, so callers get 0 or a null image.
    if (text.isEmpty()) return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
    try {
        return qrcodegen::QrCode::encodeBinary(bytes, qrcodegen::QrCode::Ecc::MEDIUM);
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
}
} // namespace

int qrModuleCount(const QString& text) {
    auto code = encode(text);
    return code ? code->getSize() : 0;
}

QImage qrImage(const QString& text) {
    auto code = encode(text);
    if (!code) return {};
    constexpr int scale = QrCodeItem::pixelsPerModule, border = QrCodeItem::quietZone;
    // The smallest symbol, 21 modules, gives (21 + 2 * 1) * 8 = 184 pixels a side.
    const int side = (code->getSize() + 2 * border) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < code->getSize(); ++y)
        for (int x = 0; x < code->getSize(); ++x)
            if (code->getModule(x, y)) p.fillRect((x + border) * scale, (y + border) * scale, scale, scale, Qt::black);
    return image;
}

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrCodeItem::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    image_ = qrImage(text_);
    // Undoes the size sum of qrImage instead of encoding again: 184 / 8 - 2 = 21.
    modules_ = image_.isNull() ? 0 : image_.width() / pixelsPerModule - 2 * quietZone;
    emit textChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter) {
    if (image_.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRectF(0, 0, width(), height()), image_);
}

} // namespace mgui
