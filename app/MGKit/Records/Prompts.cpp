/*
 * Encodes intakes as JSON and works out the pixel size a local video is shown at, on the calling
 * thread or on the global thread pool.
 */
#include "MGKit/Records/Prompts.hpp"

#include <cmath>
#include <cstdint>
#include <memory>

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include "MGKit/Records/Coding.hpp"
#include "MGKit/Media/VideoTrack.hpp"

namespace mgkit {

mg_proto::json::Value toJson(const Intake& intake) { return encodeRecord(intake); }

std::optional<MediaSize> videoSize(const QString& path) {
    auto track = readFirstVideoTrack(path);
    if (!track) return std::nullopt;
    // A quarter turn (a 0, b 1, c -1, d 0) of a 1920 by 1080 track gives w -1080 and h 1920; the
    // absolute values below make that 1080 by 1920.
    const double w = track->a * track->width + track->c * track->height;
    const double h = track->b * track->width + track->d * track->height;
    // Halves round up, as the size is a count of pixels.
    const auto width = static_cast<std::int64_t>(std::floor(std::abs(w) + 0.5));
    const auto height = static_cast<std::int64_t>(std::floor(std::abs(h) + 0.5));
    if (width <= 0 || height <= 0 || width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
    return MediaSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

QCoro::Task<std::optional<MediaSize>> videoSizeOf(QString path) {
    auto promise = std::make_shared<QPromise<std::optional<MediaSize>>>();
    auto future = promise->future();
    // QPromise can only be moved, so a shared pointer lets the task be copied and keeps the
    // promise alive until it finishes.
    QThreadPool::globalInstance()->start([promise, path] {
        promise->start();
        promise->addResult(videoSize(path));
        promise->finish();
    });
    co_return co_await future;
}

} // namespace mgkit
