#pragma once
// Small image files made in memory, with the header fields the tests need.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace mgkit::testing {

// A dpi of 0 keeps Qt's default (96); a negative one states none.
inline QByteArray encoded(int width, int height, const char* format, double dpi = 0) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (dpi > 0) {
        image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
        image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    if (dpi < 0 && out.startsWith("\x89PNG")) {
        // Qt always states a resolution; cut the PNG chunk that holds it.
        const auto at = out.indexOf("pHYs") - 4;
        if (at > 0) out.remove(at, 4 + 4 + 9 + 4);
    }
    return out;
}

// A JPEG with an EXIF orientation, inserted right after the start marker.
inline QByteArray withOrientation(QByteArray jpeg, int orientation) {
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                                               // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);                             // orientation, short, 1
    tiff += char(0), tiff += char(orientation), tiff += QByteArray("\0\0", 2);     // value
    tiff += QByteArray("\0\0\0\0", 4);                                             // no next IFD
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(app1.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8), segment += char(length & 0xff);
    segment += app1;
    jpeg.insert(2, segment);
    return jpeg;
}

} // namespace mgkit::testing
