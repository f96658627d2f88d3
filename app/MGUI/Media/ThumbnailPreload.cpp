/*
 * Fetches and decodes one attachment's thumbnail through the shared `ImageThumbnails`, and serves
 * cached ones to QML by an image provider. A changed host, id, size, type flag or set of bytes
 * calls `start`, which raises the generation and may launch `run`; a run that ends under an older
 * generation leaves the state alone. The provider only looks in the cache, so `thumbnail` gives a
 * URL only while `ready` finds the key there. After a failed fetch nothing starts until `retry` or
 * a new attachment id.
 */
#include "MGUI/Media/ThumbnailPreload.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include <QQmlEngine>
#include <QQuickImageProvider>

#include "MGKit/Media/Images/ImageThumbnails.hpp"
#include "MGUI/Media/RoundedCorners.hpp"
#include "MGKit/Transcript/MediaLoading.hpp"

namespace mgui {

namespace {

// "<attachment id>/<max pixel size>", optionally followed by "/r<corner radius>": the cached
// thumbnail, or an empty image.
class ThumbnailProvider : public QQuickImageProvider {
public:
    ThumbnailProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& whole, QSize* size, const QSize&) override {
        QString id = whole;
        int radius = 0;
        // Read from the end, so an id may itself hold slashes: "a/b/200/r12" gives radius 12, 200
        // pixels and the id "a/b".
        if (const auto last = id.lastIndexOf(QLatin1Char('/')); last > 0 && id.mid(last + 1).startsWith(QLatin1Char('r'))) {
            radius = std::max(0, id.mid(last + 2).toInt());
            id.truncate(last);
        }
        const auto slash = id.lastIndexOf(QLatin1Char('/'));
        bool ok = false;
        const int pixels = slash > 0 ? id.mid(slash + 1).toInt(&ok) : 0;
        QImage image;
        // A size that is missing, not a number or not positive leaves the image null.
        if (ok && pixels > 0)
            if (auto hit = mgkit::ImageThumbnails::shared().cached({id.left(slash).toStdString(), pixels})) image = *hit;
        if (radius > 0) image = roundedCorners(image, radius);
        if (size) *size = image.size();
        return image;
    }
};

QCoro::Task<std::optional<QImage>> decodeInto(mgkit::ThumbnailKey key, QByteArray bytes) {
    auto decoding = mgkit::ImageThumbnails::shared().thumbnail(std::move(key), std::move(bytes));
    co_return co_await std::move(decoding);
}

// What `prepareInto` leaves for `run`: `fetched` without an image means that the bytes came but
// did not decode.
struct Prepared {
    bool fetched = false;
    std::optional<QImage> image;
};

// Its arguments copied into its own frame (GCC 12 mishandles temporaries across suspensions).
QCoro::Task<void> prepareInto(mgkit::ThumbnailKey key, QPointer<mgkit::HostModel> host, bool checksType,
                              std::shared_ptr<Prepared> out) {
    if (!host) co_return;
    // The record first where the type is not known: only an image's bytes are fetched.
    if (checksType) {
        auto reading = host->attachment(key.attachmentId);
        const auto record = co_await std::move(reading);
        // The host may have gone during the wait, so it is checked again. Leaving here keeps
        // `fetched` false, so an attachment of another type counts neither as failed nor as
        // undecodable.
        if (!host || !QString::fromStdString(record.mimeType).startsWith(QLatin1String("image/"))) co_return;
    }
    auto fetching = host->attachmentData(key.attachmentId);
    auto bytes = co_await std::move(fetching);
    out->fetched = true;
    auto decoding = decodeInto(std::move(key), std::move(bytes));
    out->image = co_await std::move(decoding);
}

} // namespace

void ThumbnailPreload::installProvider(QQmlEngine& engine) {
    const QString name = QString::fromLatin1(providerName);
    // Several items can share an engine; the first one adds the provider, and the engine then owns
    // it.
    if (engine.imageProvider(name)) return;
    engine.addImageProvider(name, new ThumbnailProvider);
}

void ThumbnailPreload::componentComplete() {
    if (auto* engine = qmlEngine(this)) installProvider(*engine);
    // Until this is set `start` launches nothing, so the inputs QML assigns one by one during
    // creation cause no runs with half of them.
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
    // The failure belonged to the former attachment.
    failed_ = false;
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

void ThumbnailPreload::setChecksType(bool on) {
    if (checksType_ == on) return;
    checksType_ = on;
    emit inputsChanged();
    start();
}

QSizeF ThumbnailPreload::fitted(QSizeF image, QSizeF box) {
    if (image.isEmpty()) return {};
    return mgkit::ImageThumbnail::fitted(image, box, 48);
}

int ThumbnailPreload::pixelsFor(QSizeF shown, qreal scale) {
    // An empty size gives 0, which `start` takes as nothing to load yet. A scale below 1 counts as
    // 1.
    return shown.isEmpty() ? 0 : mgkit::ImageThumbnail::maxPixelSize(shown, std::max<qreal>(1, scale));
}

void ThumbnailPreload::retry() {
    failed_ = undecodable_ = false;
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
    // Asked of the cache at each call rather than remembered, so the answer follows what the cache
    // holds now.
    return mgkit::ImageThumbnails::shared().cached({attachmentId_.toStdString(), maxPixelSize_}).has_value();
}

QUrl ThumbnailPreload::thumbnail() const {
    if (!ready()) return {};
    auto url = QStringLiteral("image://%1/%2/%3").arg(QString::fromLatin1(providerName), attachmentId_).arg(maxPixelSize_);
    if (cornerRadius_ > 0) url += QStringLiteral("/r%1").arg(cornerRadius_);
    return QUrl(url);
}

void ThumbnailPreload::setCornerRadius(int radius) {
    radius = std::max(0, radius);
    if (cornerRadius_ == radius) return;
    cornerRadius_ = radius;
    // The provider rounds the corners as it serves the picture, so a new radius changes the URL
    // but needs no fetch or decode.
    emit readyChanged();
}

void ThumbnailPreload::start() {
    // Raised even when nothing is launched below, so clearing an input also makes a run in
    // progress stale.
    const int generation = ++generation_;
    loading_ = false;
    undecodable_ = false; // another size may decode; a failed fetch waits for the retry
    if (complete_ && (host_ || !bytes_.isEmpty()) && !attachmentId_.isEmpty() && !isVideo_ && maxPixelSize_ > 0 && !ready() && !failed_) {
        // Set before the call, because the coroutine runs at once up to its first suspension and
        // may clear it again.
        loading_ = true;
        run(generation);
    }
    emit readyChanged();
}

// The failure is logged; a viewer page whose preload failed loads (and shows its failure) when
// it is the current one.
QCoro::Task<void> ThumbnailPreload::run(int generation) {
    // The item can be destroyed while the coroutine waits, so after each wait members are reached
    // only through this pointer, once it is checked.
    QPointer<ThumbnailPreload> self(this);
    auto out = std::make_shared<Prepared>();
    mgkit::ThumbnailKey key{attachmentId_.toStdString(), maxPixelSize_};
    if (!bytes_.isEmpty()) {
        // A staged picture's own bytes: decoded here, the host not asked.
        auto decoding = decodeInto(key, bytes_);
        const auto image = co_await std::move(decoding);
        // A newer `start` has already set the flags for its own inputs, and a late result must not
        // overwrite them.
        if (!self || generation != self->generation_) co_return;
        self->loading_ = false;
        self->undecodable_ = !image;
        emit self->readyChanged();
        co_return;
    }
    QString item = attachmentId_;
    // Captures copies and not `this`. It only forwards them to `prepareInto`, which takes them by
    // value, so the task does not depend on the lambda's own lifetime.
    std::function<QCoro::Task<void>()> step = [key, host = QPointer<mgkit::HostModel>(host_), checks = checksType_, out] {
        return prepareInto(key, host, checks, out);
    };
    const bool failed = co_await mgkit::MediaLoading::fails(std::move(item), std::move(step));
    if (!self || generation != self->generation_) co_return;
    self->loading_ = false;
    self->failed_ = failed;
    // Only bytes that arrived and gave no image count; a failed fetch is reported through
    // `failed_` alone.
    self->undecodable_ = !failed && out->fetched && !out->image;
    emit self->readyChanged();
}

} // namespace mgui
