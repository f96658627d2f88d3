#pragma once
// A QR code drawn with hard module edges: the text's UTF-8 bytes at the medium error-correction
// level, each module 8 × 8 pixels with a one-module quiet zone, stretched into the item unsmoothed.

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mgui {

// Modules per side of the symbol (no quiet zone); 0 for a text too long for any QR symbol.
int qrModuleCount(const QString& text);
// The symbol as a black-on-white image, 8 pixels per module; null for a text too long.
QImage qrImage(const QString& text);

class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    static constexpr int pixelsPerModule = 8;
    static constexpr int quietZone = 1; // modules on each side

    explicit QrCodeItem(QQuickItem* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    int modules() const noexcept { return modules_; }
    const QImage& image() const noexcept { return image_; }
    void paint(QPainter* painter) override;

signals:
    void textChanged();

private:
    QString text_;
    QImage image_;
    int modules_ = 0;
};

} // namespace mgui
