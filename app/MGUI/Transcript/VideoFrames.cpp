/*
 * Plays a video file just long enough to catch one picture, and hands pictures that the poster
 * cache holds to QML. The reader set by installFrameReader runs posterFrame, which awaits
 * readFirstFrame and packs the result with frameOf. On the way out, PosterProvider looks the id up
 * in the cache and unpacks the entry with imageOf. The provider never starts a read itself, so an
 * id that is not cached yields a null image.
 */
#include "MGUI/Transcript/VideoFrames.hpp"

#include <memory>

#include <QMediaPlayer>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include "MGKit/Client/Async.hpp"
#include "MGKit/Transcript/MediaLoading.hpp"
#include "MGKit/Transcript/VideoPosters.hpp"
#include "MGUI/Transcript/InlineVideo.hpp"

namespace mgui {

namespace {

constexpr int frameWaitMs = 5000;

class PosterProvider : public QQuickImageProvider {
public:
    PosterProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requested) override {
        const auto held = mgkit::VideoPosters::cached(id.toStdString());
        QImage image = held ? imageOf(*held) : QImage();
        // An invalid requested size leaves the picture at its own size. Otherwise it is fitted
        // inside the request: 1920x1080 asked for at 320x320 becomes 320x180.
        if (!image.isNull() && requested.isValid())
            image = image.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (size) *size = image.size();
        return image;
    }
};

} // namespace

// Size and byte count are taken before the move, which would leave them to be read from an emptied
// image. At four bytes a pixel, 1920x1080 counts as 8294400 bytes.
mgkit::VideoFrame frameOf(QImage image) {
    const auto size = image.size();
    const auto bytes = std::int64_t(image.sizeInBytes());
    return mgkit::VideoFrame{std::move(image), size, bytes};
}

QImage imageOf(const mgkit::VideoPoster& poster) {
    if (!poster.poster) return {};
    // The pointer form of any_cast gives null for an entry that holds some other type, where the
    // reference form would throw.
    const auto* image = std::any_cast<QImage>(&poster.poster->image);
    return image ? *image : QImage();
}

QCoro::Task<std::optional<QImage>> readFirstFrame(QString file) {
    auto player = std::make_unique<QMediaPlayer>();
    auto* sink = new QVideoSink(player.get());
    mgkit::OneShot<std::optional<QImage>> frame;
    QObject::connect(sink, &QVideoSink::videoFrameChanged, player.get(), [frame](const QVideoFrame& f) {
        // An invalid frame, or one that does not convert, is passed over without ending the wait,
        // so a later frame can still answer it.
        if (!f.isValid()) return;
        QImage image = f.toImage();
        if (!image.isNull()) frame.offer(std::move(image));
    });
    QObject::connect(player.get(), &QMediaPlayer::errorOccurred, player.get(), [frame] { frame.offer(std::nullopt); });
    QObject::connect(player.get(), &QMediaPlayer::mediaStatusChanged, player.get(), [frame](QMediaPlayer::MediaStatus s) {
        // The end of the media counts as failure too: a file without pictures, such as plain
        // audio, would otherwise hold the caller until the timer.
        if (s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::EndOfMedia) frame.offer(std::nullopt);
    });
    // The player is the context of the timer and of the connections, so they go with it when the
    // coroutine ends.
    QTimer::singleShot(frameWaitMs, player.get(), [frame] { frame.offer(std::nullopt); });
    // Sink and handlers are in place before the source is set, so an early frame or error is not
    // missed.
    player->setVideoSink(sink);
    player->setSource(QUrl::fromLocalFile(file));
    // No audio output is set: nothing is heard while the first frame is taken.
    player->play();
    auto image = co_await frame;
    player->stop();
    co_return image;
}

namespace {
QCoro::Task<std::optional<mgkit::VideoFrame>> posterFrame(QString file) {
    auto reading = readFirstFrame(std::move(file));
    auto image = co_await std::move(reading);
    if (!image) co_return std::nullopt;
    co_return frameOf(std::move(*image));
}
} // namespace

void installFrameReader() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    mgkit::VideoPosters::setFrameReader([](QString file) { return posterFrame(std::move(file)); });
}

void installPosterProvider(QQmlEngine& engine) {
    const QString name = QString::fromLatin1(InlineVideo::providerName);
    if (engine.imageProvider(name)) return;
    // The engine takes ownership of the provider.
    engine.addImageProvider(name, new PosterProvider);
}

} // namespace mgui
