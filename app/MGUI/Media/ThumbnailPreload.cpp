#include "MGUI/Media/ThumbnailPreload.hpp"

#include <QQmlEngine>
#include <QQuickImageProvider>

#include "MGKit/Media/Images/ImageThumbnails.hpp"

namespace mgui {

namespace {

// "<attachment id>/<max pixel size>": the cached thumbnail, or an empty image.
class ThumbnailProvider : public QQuickImageProvider {
public:
    ThumbnailProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize&) override {
        const auto slash = id.lastIndexOf(QLatin1Char('/'));
        bool ok = false;
        const int pixels = slash > 0 ? id.mid(slash + 1).toInt(&ok) : 0;
        QImage image;
        if (ok && pixels > 0)
            if (auto hit = mgkit::ImageThumbnails::shared().cached({id.left(slash).toStdString(), pixels})) image = *hit;
        if (size) *size = image.size();
        return image;
    }
};

QCoro::Task<std::optional<QImage>> decodeInto(mgkit::ThumbnailKey key, QByteArray bytes) {
    auto decoding = mgkit::ImageThumbnails::shared().thumbnail(std::move(key), std::move(bytes));
    co_return co_await std::move(decoding);
}

} // namespace

void ThumbnailPreload::installProvider(QQmlEngine& engine) {
    const QString name = QString::fromLatin1(providerName);
    if (engine.imageProvider(name)) return;
    engine.addImageProvider(name, new ThumbnailProvider);
}

void ThumbnailPreload::componentComplete() {
    if (auto* engine = qmlEngine(this)) installProvider(*engine);
    complete_ = true;
    start();
}

void ThumbnailPreload::setHost(mgkit::HostModel* host) {
    if (host_ == host) return;
    host_ = host;
    emit inputsChanged();
    start();
}

void ThumbnailPreload::setAttachmentId(const QString& id) {
    if (attachmentId_ == id) return;
    attachmentId_ = id;
    emit inputsChanged();
    start();
}

void ThumbnailPreload::setBytes(const QByteArray& bytes) {
    if (bytes_ == bytes) return;
    bytes_ = bytes;
    emit inputsChanged();
    start();
}

void ThumbnailPreload::setIsVideo(bool on) {
    if (isVideo_ == on) return;
    isVideo_ = on;
    emit inputsChanged();
    start();
}

void ThumbnailPreload::setMaxPixelSize(int size) {
    if (maxPixelSize_ == size) return;
    maxPixelSize_ = size;
    emit inputsChanged();
    start();
}

bool ThumbnailPreload::ready() const {
    if (attachmentId_.isEmpty() || maxPixelSize_ <= 0 || isVideo_) return false;
    return mgkit::ImageThumbnails::shared().cached({attachmentId_.toStdString(), maxPixelSize_}).has_value();
}

QUrl ThumbnailPreload::thumbnail() const {
    if (!ready()) return {};
    return QUrl(QStringLiteral("image://%1/%2/%3").arg(QString::fromLatin1(providerName), attachmentId_).arg(maxPixelSize_));
}

void ThumbnailPreload::start() {
    const int generation = ++generation_;
    emit readyChanged();
    if (!complete_ || (!host_ && bytes_.isEmpty()) || attachmentId_.isEmpty() || isVideo_ || maxPixelSize_ <= 0 || ready())
        return;
    run(generation);
}

// Silent: a page whose preload failed loads (and shows its failure) when it is the current one.
QCoro::Task<void> ThumbnailPreload::run(int generation) {
    QPointer<ThumbnailPreload> self(this);
    QPointer<mgkit::HostModel> host(host_);
    mgkit::ThumbnailKey key{attachmentId_.toStdString(), maxPixelSize_};
    if (!bytes_.isEmpty()) {
        auto decoding = decodeInto(key, bytes_);
        co_await std::move(decoding);
        if (self && generation == generation_) emit readyChanged();
        co_return;
    }
    try {
        // The record first: only an image's bytes are fetched.
        auto reading = host->attachment(key.attachmentId);
        const auto record = co_await std::move(reading);
        if (!self || generation != generation_ || !host) co_return;
        if (!QString::fromStdString(record.mimeType).startsWith(QLatin1String("image/"))) co_return;
        auto fetching = host->attachmentData(key.attachmentId);
        auto bytes = co_await std::move(fetching);
        if (!self || generation != generation_) co_return;
        auto decoding = decodeInto(key, std::move(bytes));
        co_await std::move(decoding);
    } catch (const std::exception&) {
        co_return;
    }
    if (self && generation == generation_) emit readyChanged();
}

} // namespace mgui
