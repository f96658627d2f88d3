#pragma once
// Image attachments decoded at the size they are drawn at, off the GUI thread, once per key at a
// time, and kept in a cache bounded by their decoded bytes.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include "MGKit/Client/Async.hpp"
#include "MGKit/Media/LRUCache.hpp"

namespace mgkit {

struct ThumbnailKey {
    std::string attachmentId;
    int maxPixelSize = 0;
    friend auto operator<=>(const ThumbnailKey&, const ThumbnailKey&) = default;
};

struct ThumbnailKeyHash {
    std::size_t operator()(const ThumbnailKey& k) const noexcept {
        return std::hash<std::string>()(k.attachmentId) * 31 + std::hash<int>()(k.maxPixelSize);
    }
};

namespace ImageThumbnail {
// Shrunk to fit the box, never enlarged; then each side raised to at least the minimum.
QSizeF fitted(QSizeF image, QSizeF box, double minimumSide);
int maxPixelSize(QSizeF shown, double scale);
// Decoded with its orientation applied, the longer side at most maxPixelSize; none when the
// bytes are no image.
std::optional<QImage> decode(const QByteArray& data, int maxPixelSize);
} // namespace ImageThumbnail

class ImageThumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t sharedCostLimit = 128 * 1024 * 1024;
    // The process-wide cache; made on first use on the GUI thread.
    static ImageThumbnails& shared();

    explicit ImageThumbnails(std::int64_t costLimit, QObject* parent = nullptr);
    ~ImageThumbnails() override;

    std::int64_t totalCost() const noexcept { return cache_.totalCost(); }
    std::size_t count() const noexcept { return cache_.count(); }
    std::optional<QImage> cached(const ThumbnailKey& key) { return cache_.value(key); }
    bool isDecoding(const ThumbnailKey& key) const { return decoding_.contains(key); }
    // Decodes that started, for tests of the merging of concurrent requests.
    int decodesStarted() const noexcept { return started_; }

    QCoro::Task<std::optional<QImage>> thumbnail(ThumbnailKey key, QByteArray data);

private:
    void finish(const ThumbnailKey& key, std::optional<QImage> image);

    LRUCache<ThumbnailKey, QImage, ThumbnailKeyHash> cache_;
    std::map<ThumbnailKey, std::vector<OneShot<std::optional<QImage>>>> decoding_;
    QThreadPool pool_;
    int started_ = 0;
};

} // namespace mgkit
