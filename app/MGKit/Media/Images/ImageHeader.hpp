#pragma once
// The shown size of an image and its resolution, read from the file's header without decoding
// its pixels. Lives apart from MGKit because the image readers are QtGui's.

#include <optional>

#include <QByteArray>
#include <QSizeF>

namespace mgkit {

struct ImageHeader {
    QSizeF pixelSize;          // after the file's orientation is applied
    std::optional<QSizeF> dpi; // only when the file states both directions, finite and above 0

    // None when the bytes are no image Qt's readers recognise or state no size.
    static std::optional<ImageHeader> read(const QByteArray& data);
    QSizeF pointSize(bool honorsResolution) const;
    friend bool operator==(const ImageHeader&, const ImageHeader&) = default;
};

} // namespace mgkit
