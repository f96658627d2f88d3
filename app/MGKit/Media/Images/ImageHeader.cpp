/*
 * Turns encoded image bytes into an upright pixel size and, where stated, a resolution, without
 * asking the reader for the decoded picture. A size that can't be read fails the whole read, while
 * a resolution that is absent or unusable only leaves `dpi` empty. pointSize then relies on that
 * check when it divides.
 */
#include "MGKit/Media/Images/ImageHeader.hpp"

#include <cmath>

#include <QBuffer>
#include <QImageReader>

namespace mgkit {

namespace {

// Bytes go through uint8_t first, since a signed char of 0x80 or more would smear its sign over
// the higher bits. The caller checks the bounds.
std::uint32_t be32(const QByteArray& d, qsizetype at) {
    return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
}
std::uint16_t be16(const QByteArray& d, qsizetype at) {
    return std::uint16_t((std::uint8_t(d[at]) << 8) | std::uint8_t(d[at + 1]));
}

// Qt's readers give the resolution only with the decoded image, so the two common places a file
// states it are read here: PNG's pHYs chunk and the JFIF header of a JPEG.
std::optional<QSizeF> statedDpi(const QByteArray& d) {
    if (d.startsWith("\x89PNG\r\n\x1a\n")) {
        qsizetype at = 8;
        while (at + 8 <= d.size()) {
            const auto length = be32(d, at);
            const auto type = d.mid(at + 4, 4);
            if (type == "IDAT" || type == "IEND") break;
            if (type == "pHYs" && length >= 9 && at + 8 + 9 <= d.size()) {
                if (std::uint8_t(d[at + 16]) != 1) return std::nullopt; // no unit: an aspect ratio only
                // Pixels per metre to pixels per inch: 2835 gives about 72.
                return QSizeF(be32(d, at + 8) * 0.0254, be32(d, at + 12) * 0.0254);
            }
            // Bounds the step below, so a huge stated length can't overflow `at`.
            if (length > std::uint32_t(d.size())) break;
            at += 12 + qsizetype(length);
        }
        return std::nullopt;
    }
    if (d.startsWith("\xff\xd8") && d.size() >= 18 && d.mid(2, 2) == "\xff\xe0" && d.mid(6, 5) == QByteArray("JFIF\0", 5)) {
        const int unit = std::uint8_t(d[13]);
        const double x = be16(d, 14), y = be16(d, 16);
        if (unit == 1) return QSizeF(x, y);
        if (unit == 2) return QSizeF(x * 2.54, y * 2.54);
    }
    return std::nullopt;
}

bool usable(double v) { return std::isfinite(v) && v > 0; }

} // namespace

std::optional<ImageHeader> ImageHeader::read(const QByteArray& data) {
    if (data.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead()) return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    // Qt's 270 degree rotation includes this flag, so both quarter turns swap width and height,
    // and the two resolutions with them.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    ImageHeader out{turned ? QSizeF(size.height(), size.width()) : QSizeF(size), std::nullopt};
    if (auto dpi = statedDpi(data); dpi && usable(dpi->width()) && usable(dpi->height()))
        out.dpi = turned ? dpi->transposed() : *dpi;
    return out;
}

// At 72 points an inch, 300 pixels at 150 dpi make 144 points; otherwise a pixel counts as a
// point.
QSizeF ImageHeader::pointSize(bool honorsResolution) const {
    if (!honorsResolution || !dpi) return pixelSize;
    return QSizeF(pixelSize.width() * 72 / dpi->width(), pixelSize.height() * 72 / dpi->height());
}

} // namespace mgkit
