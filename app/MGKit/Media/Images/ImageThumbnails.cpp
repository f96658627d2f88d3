/*
 * Decodes image bytes to small pictures on pool threads and hands them back on the application
 * object's thread. thumbnail() answers from the cache or queues a waiter under the key; the first
 * waiter starts the decode and later ones join it. The result returns through finish(), which
 * fills the cache and then answers the waiters. The cache and the waiter map have no lock, so
 * requests belong on that same thread.
 */
#include "MGKit/Media/Images/ImageThumbnails.hpp"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QImageReader>
#include <QPointer>

namespace mgkit {

namespace ImageThumbnail {

// 4000 by 100 in a 400 by 400 box scales by 0.1 to 400 by 10, and a minimum of 60 makes that 400
// by 60. A zero side is skipped to avoid dividing by it.
QSizeF fitted(QSizeF image, QSizeF box, double minimumSide) {
    double scale = 1;
    if (image.width() > 0) scale = std::min(scale, box.width() / image.width());
    if (image.height() > 0) scale = std::min(scale, box.height() / image.height());
    return QSizeF(std::max(image.width() * scale, minimumSide), std::max(image.height() * scale, minimumSide));
}

int maxPixelSize(QSizeF shown, double scale) {
    return int(std::ceil(std::max(shown.width(), shown.height()) * scale));
}

std::optional<QImage> decode(const QByteArray& data, int maxPixelSize) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // An unknown stored size, or a limit of 0 or less, leaves the image at full size.
    const QSize stored = reader.size();
    // The scaled size applies to the pixels as stored, before the orientation turns them; the
    // longer side is the same either way.
    if (stored.isValid() && maxPixelSize > 0 && std::max(stored.width(), stored.height()) > maxPixelSize)
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

} // namespace ImageThumbnail

ImageThumbnails& ImageThumbnails::shared() {
    static auto* instance = new ImageThumbnails(sharedCostLimit, QCoreApplication::instance());
    return *instance;
}

ImageThumbnails::ImageThumbnails(std::int64_t costLimit, QObject* parent) : QObject(parent), cache_(costLimit) {
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
}

ImageThumbnails::~ImageThumbnails() { pool_.waitForDone(); }

QCoro::Task<std::optional<QImage>> ImageThumbnails::thumbnail(ThumbnailKey key, QByteArray data) {
    if (auto hit = cache_.value(key)) co_return hit;
    OneShot<std::optional<QImage>> result;
    // Looked up before the next line inserts the key; afterwards the first request could not be
    // told from a later one.
    auto running = decoding_.find(key);
    decoding_[key].push_back(result);
    if (running == decoding_.end()) {
        ++started_;
        QPointer<ImageThumbnails> self(this);
        pool_.start([self, key, data = std::move(data)] {
            auto image = ImageThumbnail::decode(data, key.maxPixelSize);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, image = std::move(image)] {
                    if (self) self->finish(key, image);
                },
                Qt::QueuedConnection);
        });
    }
    co_return co_await result;
}

void ImageThumbnails::finish(const ThumbnailKey& key, std::optional<QImage> image) {
    // The entry leaves the map and the image enters the cache before a waiter is answered, so a
    // repeated request finds the finished state. A failed decode is not cached and can be tried
    // again.
    auto waiting = decoding_.extract(key);
    if (image) cache_.set(*image, key, std::int64_t(image->bytesPerLine()) * image->height());
    if (waiting)
        for (auto& w : waiting.mapped()) w.offer(image);
}

} // namespace mgkit
