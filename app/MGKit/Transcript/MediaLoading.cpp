/*
 * Runs a media load and reports its failure as a bool, and decides from position and settings
 * whether an inline video is unloaded, paused or playing. The result of visibility feeds wanted.
 */
#include "MGKit/Transcript/MediaLoading.hpp"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMedia, "orvel.mossy.gecko.media")

namespace mgkit {

namespace {
// Outside the coroutine: its frame must not hold the category's local type.
void logLoadFailure(const QString& itemId, const char* what) {
    qCCritical(lcMedia, "attachment %s failed to load: %s", qUtf8Printable(itemId), what);
}
} // namespace

QCoro::Task<bool> MediaLoading::fails(QString itemId, std::function<QCoro::Task<void>()> load) {
    std::string failure;
    try {
        co_await load();
        co_return false;
    } catch (const std::exception& e) {
        // The text is copied because the exception ends with this handler. Exceptions not derived
        // from std::exception pass on to the awaiting caller.
        failure = e.what();
    }
    logLoadFailure(itemId, failure.c_str());
    co_return true;
}

InlineVideoVisibility InlineVideo::visibility(QRectF view, std::optional<QRectF> scrollBounds) {
    if (!scrollBounds) return InlineVideoVisibility::visible;
    // The bounds are in the view's coordinates, so its own rectangle starts at the origin.
    const QRectF own(QPointF(0, 0), view.size());
    if (own.intersects(*scrollBounds)) return InlineVideoVisibility::visible;
    const auto h = scrollBounds->height();
    // With bounds from y 900 to 1700 the band is 100 to 2500, so a view 200 high is nearby.
    const QRectF near = scrollBounds->adjusted(0, -h, 0, h);
    return own.intersects(near) ? InlineVideoVisibility::nearby : InlineVideoVisibility::far;
}

InlineVideoState InlineVideo::wanted(bool hasFile, bool hasPoster, bool playsInPlace, InlineVideoVisibility visibility,
                                     bool viewerOpen) {
    if (!hasFile || !hasPoster || !playsInPlace) return InlineVideoState::unloaded;
    switch (visibility) {
    case InlineVideoVisibility::far: return InlineVideoState::unloaded;
    case InlineVideoVisibility::nearby: return InlineVideoState::paused;
    case InlineVideoVisibility::visible: return viewerOpen ? InlineVideoState::paused : InlineVideoState::playing;
    }
    return InlineVideoState::unloaded;
}

} // namespace mgkit
